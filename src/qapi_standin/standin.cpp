#include "qapi_standin/standin.h"

#include "qapi_standin/output_file.h"
#include "qapi_standin/standin_view.h"
#include "qapi_standin/state_file.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace quarn::standin {

namespace {

// One request from qapiRequestOpen to qapiRequestClose. Until complete is set, only root, openedAt
// and written mean anything; Receive then fills in the answer and how it is to be delivered.
struct OpenRequest {
  int root = -1;    // device index of the root reached
  int device = -1;  // device index of the one that answers, once the request is complete
  int64_t openedAt = 0;
  std::string written;    // request bytes so far
  bool complete = false;  // the whole request has arrived
  std::string answer;     // the response bytes
  // Answer bytes already handed to the reader. It stays at or below answer.size(), which the
  // subtraction in qapiRequestReadNonBlock relies on.
  size_t delivered = 0;
  int64_t readableAt = 0;  // when the answer can be read
  bool neverEnds = false;
  bool endless = false;  // keeps sending, a piece a millisecond, and never ends
  // Tick of the last endless piece. A read in that same millisecond gets 0 bytes.
  int64_t lastPieceAt = 0;
};

struct State {
  std::unique_ptr<SimWorld> world;
  bool registered = false;
  std::map<uint32_t, OpenRequest> requests;
  // Starts at 1, so a zeroed handle finds no request. It keeps counting across qapiFreeAPI, which
  // stops an old handle from matching a newly opened request.
  uint32_t nextRequest = 1;
  std::string tracePath, statePath;
  OutputFile traceFile;
  std::string traceLine;    // the request being answered, kept for its capacity
  std::string traceBuffer;  // the line being written, kept for its capacity
  std::unique_ptr<StateFile> stateFile;
  bool keepTrace = false;  // in memory too, for tests
  std::vector<std::string> trace;
  std::map<size_t, bool> lookupFailed;         // device index -> its one failing lookup is spent
  std::map<size_t, int32_t> requestsAnswered;  // device index -> requests it has answered
  int64_t clockReadings = 0;
  // The last reading given out, and the one repeated once the clock stands still.
  int64_t clockStoppedAt = 0;
  bool window = false;
  std::unique_ptr<StandInView> view;  // while a hub is registered, when the window is on
};

// Guards g_state and what it points to. It is recursive because the view factory runs with it
// held: a factory that takes its first Snapshot at once on the same thread would otherwise
// deadlock.
std::recursive_mutex g_mutex;
State* g_state = nullptr;
ViewFactory g_viewFactory = nullptr;
std::string g_settingsPath;

// A device-set file, or the settings file beside the stand-in: one that cannot be read makes
// the hub's registration fail with a message that says why.
SimConfig ReadDeviceSet(const std::string& path, bool settings) {
  std::ifstream in(path);
  if (!in.is_open()) {
    SimConfig config;
    config.registerFails = true;
    config.registerMessage = std::string("stand-in: cannot read device file ") + path +
                             ": check that it is there and may be read, then start again";
    return config;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return DeviceSetFromText(text, path, settings);
}

// The steady clock does not jump when the system time is changed, so latencies and open times stay
// right. Its zero point is arbitrary: only differences between readings mean something.
int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The caller's area must hold kErrorAreaSize bytes. A longer text is cut and still closed with a
// NUL; a null area means the caller wants no message.
void SetError(char* errmsg, const std::string& text) {
  if (!errmsg) return;
  std::snprintf(errmsg, kErrorAreaSize, "%s", text.c_str());
}

// Sets the message and hands the status back, so a failing call can do both in one return
// statement.
int32_t Fail(char* errmsg, int32_t status, const std::string& text) {
  SetError(errmsg, text);
  return status;
}

// Copies at most size - 1 characters and closes them with a NUL. A null area or zero size is
// skipped, which is what makes the output areas of the calling functions optional.
void WriteText(char* area, size_t size, const std::string& text) {
  if (!area || size == 0) return;
  std::snprintf(area, size, "%s", text.c_str());
}

// Builds the state on first use, so the environment is read once and later changes to it have no
// effect. After a Reset the state already exists and the environment is not consulted at all.
State& Get() {
  if (!g_state) {
    SimConfig config = DefaultConfig();
    State* s = new State();
    // The environment variable wins over the settings file, and that over the default set. A named
    // file that cannot be opened does not fall back to the defaults: registration fails instead. A
    // settings file that cannot be opened here is passed over silently.
    if (const char* path = std::getenv(kDevicesVariable); path && *path) {
      config = ReadDeviceSet(path, false);
    } else if (!g_settingsPath.empty() && std::ifstream(g_settingsPath).is_open()) {
      config = ReadDeviceSet(g_settingsPath, true);
    }
    const char* window = std::getenv(kWindowVariable);
    s->window = config.window || (window && std::string(window) == "1");
    if (const char* t = std::getenv(kTraceVariable)) s->tracePath = t;
    if (const char* t = std::getenv(kStateVariable)) s->statePath = t;
    s->world = std::make_unique<SimWorld>(config);
    g_state = s;
  }
  return *g_state;
}

// The id sits in the first four bytes of the handle, where qapiRequestOpen put it. Copying it out
// avoids reading the byte array through a pointer of another type.
uint32_t HandleId(const QRequestHandle* h) {
  uint32_t id = 0;
  std::memcpy(&id, h->bytes, sizeof id);
  return id;
}

// Descriptors: device i is i + 1, or with place descriptors its place among the devices
// present, counted from 1, as a library whose descriptors are places in its list gives them (a
// device that goes makes those after it move up); its function k (0 the module, 1.. its LEDs)
// is that times 256, plus k.
int32_t DeviceDescriptor(const State& s, size_t device) {
  if (!s.world->Config().placeDescriptors) return static_cast<int32_t>(device + 1);
  int32_t place = 1;
  for (size_t i = 0; i < device; ++i) place += s.world->Visible(i) ? 1 : 0;
  return place;
}

// The device a device descriptor names, if it names one that is present.
bool DeviceOfDescriptor(const State& s, int32_t descriptor, size_t& device) {
  const size_t count = s.world->Devices().size();
  if (descriptor < 1) return false;
  if (!s.world->Config().placeDescriptors) {
    device = static_cast<size_t>(descriptor - 1);
    return device < count && s.world->Visible(device);
  }
  int32_t place = 0;
  for (size_t i = 0; i < count; ++i) {
    if (s.world->Visible(i) && ++place == descriptor) return device = i, true;
  }
  return false;
}

int32_t FunctionDescriptor(const State& s, size_t device, size_t function) {
  return DeviceDescriptor(s, device) * 256 + static_cast<int32_t>(function);
}

// A device listed with case-twin has one function more: its first LED, named in upper case.
size_t FunctionCount(const SimDevice& d) {
  // Two LEDs and a twin make 3, so the twin takes the number just after the last LED. Without LEDs
  // there is none to repeat, and FunctionId can rely on leds[0] for a twin.
  return d.leds.size() + (d.caseTwin && !d.leds.empty() ? 1 : 0);
}

bool SplitDescriptor(State& s, int32_t fd, size_t& device, size_t& function) {
  if (fd < 256 || !DeviceOfDescriptor(s, fd / 256, device)) return false;
  function = static_cast<size_t>(fd % 256);
  return function <= FunctionCount(s.world->Devices()[device]);
}

std::string Upper(std::string text) {
  // The cast to unsigned char is needed because std::toupper is undefined for negative char
  // values.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool IsCaseTwin(const SimDevice& d, size_t function) { return function > d.leds.size(); }

std::string FunctionId(const SimDevice& d, size_t function) {
  if (function == 0) return "module";
  return IsCaseTwin(d, function) ? Upper(d.leds[0].id) : d.leds[function - 1].id;
}

const char* ClassOf(size_t function) { return function == 0 ? "Module" : "ColorLed"; }

// Every function of a class in enumeration order.
std::vector<int32_t> FunctionsOfClass(State& s, const std::string& cls) {
  std::vector<int32_t> out;
  const auto& devices = s.world->Devices();
  for (size_t i = 0; i < devices.size(); ++i) {
    if (!s.world->Visible(i)) continue;
    if (cls == "Module") out.push_back(FunctionDescriptor(s, i, 0));
    if (cls == "ColorLed") {
      const SimDevice& d = devices[i];
      for (int pass = 0; pass < (d.listedTwice ? 2 : 1); ++pass) {
        for (size_t k = 1; k <= d.leds.size(); ++k) out.push_back(FunctionDescriptor(s, i, k));
      }
      if (FunctionCount(d) > d.leds.size())
        out.push_back(FunctionDescriptor(s, i, FunctionCount(d)));
    }
  }
  return out;
}

// A line stamped with the time, built only when someone reads the trace. The file stays
// open; each line goes to the system as it is written, so nothing is lost if the process ends.
void Trace(State& s, const std::string& line) {
  if (!s.keepTrace && s.tracePath.empty()) return;
  s.traceBuffer.assign("t=").append(std::to_string(NowMs())).append(1, ' ').append(line);
  if (s.keepTrace) s.trace.push_back(s.traceBuffer);
  if (s.tracePath.empty()) return;
  // The file is opened at the first traced line. If that fails the line is dropped from the file,
  // and the next one tries again.
  if (!s.traceFile.IsOpen() && !s.traceFile.Open(s.tracePath, true)) return;
  s.traceBuffer.push_back('\n');
  s.traceFile.Append(s.traceBuffer.data(), s.traceBuffer.size());
}

// What the view shows: every visible module, behind a hub or not, with its LEDs' colours.
std::vector<ViewModule> Snapshot() {
  // Handed to the view factory and callable from the view's own thread, hence the lock. It returns
  // copies, so the view can draw after the lock is released.
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  std::vector<ViewModule> modules;
  // Does not call Get, so asking for a picture never builds the state.
  if (!g_state) return modules;
  const SimWorld& world = *g_state->world;
  for (size_t i = 0; i < world.Devices().size(); ++i) {
    const SimDevice& d = world.Devices()[i];
    if (d.isHub || !world.Visible(i)) continue;
    ViewModule m{d.serial, d.hub, d.luminosity, {}};
    for (const SimLed& l : d.leds) m.leds.push_back({l.id, l.shown});
    modules.push_back(std::move(m));
  }
  return modules;
}

// Runs once for a request, when its blank line has arrived. The world changes here, before the
// answer can be read, so a write takes effect even if its answer is delayed, never ends or is
// never read.
void Receive(State& s, OpenRequest& r) {
  r.complete = true;
  std::string& traceLine = s.traceLine;
  const SimDevice& root = s.world->Devices()[static_cast<size_t>(r.root)];
  SimAnswer a = s.world->Handle(root.serial, r.written, traceLine);
  r.answer = std::move(a.bytes);
  // The answering device may sit behind the root. Its own latency, silence and request count
  // apply, not those of the hub that passed the request on.
  const size_t index = static_cast<size_t>(a.device >= 0 ? a.device : r.root);
  r.device = static_cast<int>(index);
  const SimDevice& answering = s.world->Devices()[index];
  // Counted before the checks below, so the first request is number 1. With silentFrom 2 and
  // silentTo 3, requests 2 and 3 stay silent while 1 and 4 are answered; with both at 0 no request
  // matches.
  const int32_t n = ++s.requestsAnswered[index];
  r.readableAt = NowMs() + answering.latencyMs;
  r.neverEnds = answering.neverEnds || (n >= answering.silentFrom && n <= answering.silentTo);
  r.endless = answering.endlessFrom > 0 && n >= answering.endlessFrom;
  Trace(s, traceLine);
  // Only an answer with status 200 updates the state file, so a refused request leaves it alone.
  if (a.status == 200 && !s.statePath.empty()) {
    if (!s.stateFile) s.stateFile = std::make_unique<StateFile>(s.statePath);
    s.stateFile->Update(s.world->Devices(), index);
  }
  // Called with g_mutex held, so Changed must not wait for another thread that is taking a
  // Snapshot.
  if (s.view) s.view->Changed();
}

}  // namespace

SimConfig DeviceSetFromText(const std::string& text, const std::string& path, bool settings) {
  SimConfig config;
  std::string error;
  if (!ParseConfig(text, config, error)) {
    // A failed parse may have filled in part of the config, so it is thrown away before the
    // failure is recorded.
    config = SimConfig{};
    config.registerFails = true;
    config.registerMessage = std::string("stand-in: ") + path + ": " + error;
  } else if (settings && config.devices.empty()) {
    // Only the devices are replaced; other settings, such as the window, stay as the file gave
    // them. A device-set file naming no device keeps its empty list.
    config.devices = DefaultConfig().devices;  // settings that name no device
  }
  return config;
}

extern "C" {

// Only "usb" is accepted as a hub. A configured registration failure is reported before the hub
// name is looked at, so it shows for any name.
int32_t QAPI_CALL qapiRegisterHub(const char* hub, char* errmsg) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  State& s = Get();
  if (!hub) return Fail(errmsg, kStatusInvalidArgument, "no hub given");
  if (s.world->Config().registerFails)
    return Fail(errmsg, kStatusInvalidHub, s.world->Config().registerMessage);
  if (std::strcmp(hub, "usb") != 0)
    return Fail(errmsg, kStatusInvalidHub, std::string("unsupported hub '") + hub + "'");
  s.registered = true;
  // Comes before the view is made, so the view's first snapshot finds the device list current.
  // Registering again refreshes once more but keeps the existing view.
  s.world->Refresh(true);
  if (s.window && g_viewFactory && !s.view) s.view = g_viewFactory(Snapshot);
  return kStatusOk;
}

int32_t QAPI_CALL qapiUpdateDeviceList(char* errmsg) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  State& s = Get();
  if (!s.registered) return Fail(errmsg, kStatusNotInitialized, "no hub registered");
  s.world->Refresh(false);
  return kStatusOk;
}

int32_t QAPI_CALL qapiHandleEvents(char* errmsg) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  if (!Get().registered) return Fail(errmsg, kStatusNotInitialized, "no hub registered");
  return kStatusOk;
}

int32_t QAPI_CALL qapiSleep(int32_t ms, char*) {
  int32_t tick = 1;
  {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    tick = Get().world->Config().timerTickMs;
  }
  // In whole ticks, as a timer of that resolution sleeps; without the lock, so that the view's
  // thread can take its snapshots meanwhile.
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds((ms + tick - 1) / tick * tick));
  return kStatusOk;
}

int64_t QAPI_CALL qapiGetTickCount(void) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  State& s = Get();
  const int32_t stopsAfter = s.world->Config().clockStopsAfter;
  // With clockStopsAfter 3, the first three readings are live and the fourth and later ones repeat
  // the third. With 0 the clock stands at 0 from the start.
  if (stopsAfter >= 0 && s.clockReadings >= stopsAfter) return s.clockStoppedAt;
  ++s.clockReadings;
  return s.clockStoppedAt = NowMs();
}

int32_t QAPI_CALL qapiFreeAPI(void) {
  std::unique_ptr<StandInView> view;
  {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    State& s = Get();
    s.registered = false;
    // Traced before the requests are cleared, so the line tells how many the caller left open.
    Trace(s, "call=FreeAPI open=" + std::to_string(s.requests.size()));
    s.requests.clear();
    view = std::move(s.view);
  }
  // Closed without the lock: the view's thread may be waiting for it to take a snapshot.
  view.reset();
  return kStatusOk;
}

int32_t QAPI_CALL qapiGetFunction(const char* className, const char* functionName, char* errmsg) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  State& s = Get();
  if (!s.registered) return Fail(errmsg, kStatusNotInitialized, "no hub registered");
  if (!className || !functionName)
    return Fail(errmsg, kStatusInvalidArgument, "no class or function name");
  const std::string name(functionName);
  const size_t dot = name.find('.');
  const int device = dot == std::string::npos ? -1 : s.world->FindDevice(name.substr(0, dot));
  if (device >= 0 && s.world->Visible(static_cast<size_t>(device))) {
    const SimDevice& d = s.world->Devices()[static_cast<size_t>(device)];
    if (d.lookupFailsOnce && !s.lookupFailed[static_cast<size_t>(device)]) {
      s.lookupFailed[static_cast<size_t>(device)] = true;
      return Fail(errmsg, kStatusDeviceNotFound, "Device not found: " + d.serial);
    }
    for (size_t k = 0; k <= d.leds.size(); ++k) {
      if (std::strcmp(ClassOf(k), className) == 0 && FunctionId(d, k) == name.substr(dot + 1)) {
        return FunctionDescriptor(s, static_cast<size_t>(device), k);
      }
    }
  }
  return Fail(errmsg, kStatusDeviceNotFound, "No function " + name + " of class " + className);
}

// Sizes are in bytes, four to a descriptor. neededSize is set even when the buffer is null or too
// small, so a caller can ask for the size first and then fetch. Only whole descriptors are
// written, and a list that does not fit is cut without an error.
int32_t QAPI_CALL qapiGetFunctionsByClass(const char* className, int32_t previousFunction,
                                          int32_t* buffer, int32_t bufferSize, int32_t* neededSize,
                                          char* errmsg) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  State& s = Get();
  if (!s.registered) return Fail(errmsg, kStatusNotInitialized, "no hub registered");
  if (!className || !neededSize || bufferSize < 0)
    return Fail(errmsg, kStatusInvalidArgument, "bad arguments");
  const std::vector<int32_t> all = FunctionsOfClass(s, className);
  size_t start = 0;
  // 0 starts at the beginning. With 257, 258, 513, 514, 769, 770 and previousFunction 258, start
  // is 2 and neededSize 16; a 10-byte buffer has room for two and gets 513 and 514.
  if (previousFunction != 0) {
    size_t i = 0;
    while (i < all.size() && all[i] != previousFunction) ++i;
    if (i == all.size()) return Fail(errmsg, kStatusDeviceNotFound, "unknown function descriptor");
    start = i + 1;
  }
  const size_t following = all.size() - start;
  *neededSize = static_cast<int32_t>(4 * following);
  const size_t room = buffer ? static_cast<size_t>(bufferSize) / 4 : 0;
  for (size_t i = 0; i < following && i < room; ++i) buffer[i] = all[start + i];
  return kStatusOk;
}

int32_t QAPI_CALL qapiGetFunctionInfo(int32_t function, int32_t* device, char* serial,
                                      char* functionId, char* third, char* fourth, char* errmsg) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  State& s = Get();
  if (!s.registered) return Fail(errmsg, kStatusNotInitialized, "no hub registered");
  size_t d = 0, k = 0;
  if (!SplitDescriptor(s, function, d, k))
    return Fail(errmsg, kStatusDeviceNotFound, "unknown function descriptor");
  const SimDevice& dev = s.world->Devices()[d];
  if (device) *device = DeviceDescriptor(s, d);
  WriteText(serial, 21, IsCaseTwin(dev, k) ? Upper(dev.serial) : dev.serial);
  WriteText(functionId, 21, FunctionId(dev, k));
  WriteText(third, 21, "");  // logical name: none set
  WriteText(fourth, 17, "");
  return kStatusOk;
}

int32_t QAPI_CALL qapiGetDevicePath(int32_t device, char* rootDevice, char* path, int32_t pathSize,
                                    int32_t* neededSize, char* errmsg) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  State& s = Get();
  if (!s.registered) return Fail(errmsg, kStatusNotInitialized, "no hub registered");
  size_t d = 0;
  if (!DeviceOfDescriptor(s, device, d))
    return Fail(errmsg, kStatusDeviceNotFound, "unknown device descriptor");
  const SimDevice& dev = s.world->Devices()[d];
  const std::string root = dev.hub.empty() ? dev.serial : dev.hub;
  const std::string sub = dev.hub.empty() ? "/" : "/bySerial/" + dev.serial + "/";
  WriteText(rootDevice, 21, root);
  if (neededSize) *neededSize = static_cast<int32_t>(sub.size() + 1);
  if (path && pathSize > 0) {
    if (static_cast<size_t>(pathSize) < sub.size() + 1)
      return Fail(errmsg, kStatusInvalidArgument, "path buffer too small");
    WriteText(path, static_cast<size_t>(pathSize), sub);
  }
  Trace(s, "query=path device=" + dev.serial + (path ? " path=" + sub : " size"));
  return kStatusOk;
}

int32_t QAPI_CALL qapiRequestOpen(QRequestHandle* request, const char* rootDevice, char* errmsg) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  State& s = Get();
  if (!s.registered) return Fail(errmsg, kStatusNotInitialized, "no hub registered");
  if (!request || !rootDevice) return Fail(errmsg, kStatusInvalidArgument, "bad arguments");
  const int root = s.world->FindDevice(rootDevice);
  // Only a visible device directly on USB can be a root. One behind a hub must be reached by
  // opening its hub and naming it in the path.
  if (root < 0 || !s.world->Visible(static_cast<size_t>(root)) ||
      !s.world->Devices()[static_cast<size_t>(root)].hub.empty()) {
    return Fail(errmsg, kStatusDeviceNotFound, std::string("device not connected: ") + rootDevice);
  }
  const uint32_t id = s.nextRequest++;
  s.requests[id].root = root;
  s.requests[id].openedAt = NowMs();
  // The whole handle is zeroed before the id goes in, so no bytes of the caller's earlier use
  // remain.
  std::memset(request->bytes, 0, sizeof request->bytes);
  std::memcpy(request->bytes, &id, sizeof id);
  return kStatusOk;
}

// A request may arrive in any number of pieces. A successful write takes all of count, and the
// piece that completes the blank line triggers Receive before the call returns.
int32_t QAPI_CALL qapiRequestWrite(QRequestHandle* request, const char* bytes, int32_t count,
                                   char* errmsg) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  State& s = Get();
  auto it = request ? s.requests.find(HandleId(request)) : s.requests.end();
  if (it == s.requests.end()) return Fail(errmsg, kStatusInvalidArgument, "no such open request");
  if (count < 0 || (count > 0 && !bytes))
    return Fail(errmsg, kStatusInvalidArgument, "bad byte count");
  OpenRequest& r = it->second;
  const SimDevice& root = s.world->Devices()[static_cast<size_t>(r.root)];
  // The root's setting decides, since the bytes go there; failWrites on a device behind a hub has
  // no effect here.
  if (root.failWrites) return Fail(errmsg, kStatusIoError, "write to " + root.serial + " failed");
  if (r.complete) return Fail(errmsg, kStatusIoError, "request already sent");
  r.written.append(bytes, static_cast<size_t>(count));
  // Searches everything written so far, not just the new piece, because the four bytes of the
  // blank line may be split between two writes.
  if (r.written.size() >= 4 && r.written.find("\r\n\r\n") != std::string::npos) Receive(s, r);
  return count;
}

// Returns 0 both while nothing can be read yet and after the last byte; qapiRequestEOF tells the
// two apart. An answer that never ends keeps giving 0.
int32_t QAPI_CALL qapiRequestReadNonBlock(QRequestHandle* request, char* buffer, int32_t maxCount,
                                          char* errmsg) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  State& s = Get();
  auto it = request ? s.requests.find(HandleId(request)) : s.requests.end();
  if (it == s.requests.end()) return Fail(errmsg, kStatusInvalidArgument, "no such open request");
  if (!buffer || maxCount < 0) return Fail(errmsg, kStatusInvalidArgument, "bad read area");
  OpenRequest& r = it->second;
  if (!r.complete || r.neverEnds || NowMs() < r.readableAt) return 0;
  if (r.endless) {
    if (NowMs() == r.lastPieceAt) return 0;
    r.lastPieceAt = NowMs();
    std::memset(buffer, ' ', static_cast<size_t>(maxCount));
    return maxCount;
  }
  // An answer of 100 bytes read with maxCount 64 comes as 64, then 36, then 0.
  const size_t n = std::min(static_cast<size_t>(maxCount), r.answer.size() - r.delivered);
  // The read area takes bytes, not a text: no closing NUL.
  // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
  std::memcpy(buffer, r.answer.data() + r.delivered, n);
  r.delivered += n;
  return static_cast<int32_t>(n);
}

int32_t QAPI_CALL qapiRequestEOF(QRequestHandle* request, char* errmsg) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  State& s = Get();
  auto it = request ? s.requests.find(HandleId(request)) : s.requests.end();
  if (it == s.requests.end()) return Fail(errmsg, kStatusInvalidArgument, "no such open request");
  const OpenRequest& r = it->second;
  // Gives 1 only once the answer is due and its last byte has been read, so it is 0 for a request
  // not yet fully written.
  return r.complete && !r.neverEnds && !r.endless && NowMs() >= r.readableAt &&
         r.delivered == r.answer.size();
}

int32_t QAPI_CALL qapiRequestClose(QRequestHandle* request, char*) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  State& s = Get();
  auto it = request ? s.requests.find(HandleId(request)) : s.requests.end();
  // An unknown or already closed handle counts as closed, so closing twice, or after qapiFreeAPI,
  // is no error.
  if (it == s.requests.end()) return kStatusOk;
  // A request closed before its whole answer was read is traced, so a run shows every cut.
  const OpenRequest& r = it->second;
  const bool ended =
      !r.neverEnds && !r.endless && NowMs() >= r.readableAt && r.delivered == r.answer.size();
  // complete must be checked first: before it is set, device is still -1 and cannot be used as an
  // index.
  if (r.complete && !ended) {
    Trace(s, "close=early device=" + s.world->Devices()[static_cast<size_t>(r.device)].serial +
                 " open_ms=" + std::to_string(NowMs() - r.openedAt));
  }
  // Comes last because r refers into the map and the trace line above still uses it.
  s.requests.erase(it);
  return kStatusOk;
}

}  // extern "C"

void SetViewFactory(ViewFactory factory) { g_viewFactory = factory; }
void SetSettingsPath(const std::string& path) { g_settingsPath = path; }

QApiTable Table() {
  QApiTable t;
// Pastes the names together, so an entry X becomes t.X = qapiX. The other macro arguments are not
// needed here.
#define QAPI_ENTRY(Name, Result, Params, Args) t.Name = qapi##Name;
  QAPI_FUNCTIONS(QAPI_ENTRY)
#undef QAPI_ENTRY
  return t;
}

// Starts a fresh run with the given config, ignoring the environment. No hub is registered
// afterwards and request ids start at 1 again. The window flag in State stays false, so a later
// registration opens no view.
void Reset(const SimConfig& config, const std::string& tracePath, const std::string& statePath) {
  // Declared before the lock so that it is destroyed after it: the old view closes with g_mutex
  // released, and its thread can finish a Snapshot it is waiting for.
  std::unique_ptr<StandInView> view;
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  if (g_state) view = std::move(g_state->view);
  delete g_state;
  g_state = new State();
  g_state->world = std::make_unique<SimWorld>(config);
  g_state->tracePath = tracePath;
  g_state->statePath = statePath;
  g_state->keepTrace = true;
}

std::vector<std::string> TraceLines() {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  // Returns a copy, so later calls do not change it. Lines are kept only after a Reset, which
  // turns keepTrace on; without one the list is empty.
  return Get().trace;
}

// The reference holds only until the next Reset, which deletes the world it points to.
SimWorld& World() { return *Get().world; }

}  // namespace quarn::standin
