/*
 * Plays the native library from one global scripted state, which the functions of the table read
 * and change. Opening a request gives the caller's handle an id and the request its script; write,
 * read, end check and close find it again through that id. Time stands still unless a sleep, a
 * streaming read or the test moves it. Broken rules are mostly noted in lists for the test to look
 * at, and the call goes on. Install must come first, since nearly everything here reaches the
 * state through Get, which does not check for null.
 */
#include "fake_qapi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "device/quarn_api.h"

namespace quarn::fake {

namespace {

// Owned by Install and Uninstall, and null outside that span.
Qapi* g_fake = nullptr;

// Text longer than the area is cut to fit with its ending zero, and a null area is skipped.
void Say(char* errmsg, const std::string& text) {
  if (errmsg) std::snprintf(errmsg, kErrorAreaSize, "%s", text.c_str());
}
void Put(char* area, size_t size, const std::string& text) {
  if (area) std::snprintf(area, size, "%s", text.c_str());
}

// Logs a call, its line made only when calls are kept (a fuzzer's millions are not); a caller
// that never stops calling is stopped here, so a test fails instead of hanging.
template <typename Line>
void Log(Line line) {
  Qapi& q = Get();
  // With logging off the limit does not work either, since it counts logged calls.
  if (!q.keepCalls) return;
  std::string call = line();
  // Checked before the call is added: with a limit of 3, the fourth call throws.
  if (q.callLimit > 0 && q.calls.size() >= q.callLimit) {
    throw std::runtime_error("more than " + std::to_string(q.callLimit) +
                             " native calls, the last " + call);
  }
  q.calls.push_back(std::move(call));
}

// The open request a handle names, or a noted breach.
OpenRequest* Find(const QRequestHandle* h, const char* call) {
  // Both the id and the address of the record must match, so a copy of a handle made elsewhere is
  // a breach although its id is open. The pointer returned holds until the request is erased.
  auto it = Get().open.find(HandleId(h));
  if (it != Get().open.end() && it->second.where == h) return &it->second;
  Get().breaches.push_back(std::string(call) + " on a request that is not open");
  return nullptr;
}

// The device a request text goes to: its root and the sub-path before "api/"; empty for a
// text that is no such request.
std::string DeviceOf(const std::string& root, const std::string& text) {
  // With root "A1", the text "GET /api/module/..." has "api/" at 5, so one character from 4 is
  // taken and the device is "A1 /".
  const size_t api = text.find("api/");
  if (text.compare(0, 4, "GET ") != 0 || api == std::string::npos) return std::string();
  return root + " " + text.substr(4, api - 4);
}

// Makes two checks on a write already recorded: no other open request to the same device, and the
// device being the one that holds the function looked up last.
void CheckDevice(OpenRequest& request, uint32_t id, const std::string& text) {
  Qapi& q = Get();
  request.device = DeviceOf(request.root, text);
  if (request.device.empty()) return;
  for (const auto& [other, r] : q.open) {
    if (other != id && r.device == request.device) {
      q.deviceBreaches.push_back("request #" + std::to_string(id) + " written to " +
                                 request.device + " while request #" + std::to_string(other) +
                                 " to it is still open");
    }
  }
  // Nothing to compare with after a failed lookup, or one answered by a test's own getFunction.
  if (q.lastLookup.empty()) return;
  for (const auto& [fd, f] : q.functions) {
    if (f.name != q.lastLookup) continue;
    const auto path = q.paths.find(f.device);
    if (path == q.paths.end()) return;
    // Built in the same form as DeviceOf, root, space, sub-path, so that the two compare as plain
    // strings.
    const std::string holder = path->second.first + " " + path->second.second;
    if (holder != request.device) {
      q.deviceBreaches.push_back("a write for " + f.name + " went to " + request.device +
                                 ", but its device is " + holder + ": " + text);
    }
    return;
  }
}

void NeedsHub(const char* call) {
  if (!Get().registered) Get().breaches.push_back(std::string(call) + " with no hub registered");
}

int g_depth = 0;  // calls of the fake under way: what they allocate is theirs, not the caller's
// A counter rather than a flag, so a scripted callback that calls the library again does not end
// the outer call's mark. The destructor also restores it when Log throws.
struct InFake {
  InFake() { ++g_depth; }
  ~InFake() { --g_depth; }
};

// The scripted implementations, named as in the list of native functions.
namespace impl {
extern "C" {
int32_t QAPI_CALL RegisterHub(const char* hub, char* e) {
  InFake inside;
  Log([&] { return std::string("RegisterHub ") + hub; });
  if (Get().registerResult != 0) Say(e, Get().registerMessage);
  // A failed registration leaves an earlier one standing.
  if (Get().registerResult == 0) Get().registered = true;
  return Get().registerResult;
}
int32_t QAPI_CALL UpdateDeviceList(char* e) {
  InFake inside;
  Log([&] { return std::string("UpdateDeviceList"); });
  NeedsHub("UpdateDeviceList");
  return Get().updateDeviceList(e);
}
int32_t QAPI_CALL HandleEvents(char* e) {
  InFake inside;
  Log([&] { return std::string("HandleEvents"); });
  NeedsHub("HandleEvents");
  return Get().handleEvents(e);
}
int32_t QAPI_CALL Sleep(int32_t ms, char* e) {
  InFake inside;
  Log([&] { return "Sleep " + std::to_string(ms); });
  // A replacement must advance the clock itself if time is to pass.
  if (Get().sleep) return Get().sleep(ms, e);
  const int64_t q = Get().sleepQuantumMs;
  // Rounds up to whole quanta, with 0 taken as 1. At a quantum of 16, sleeps of 0, 1 and 16 ms
  // take 16 and one of 17 takes 32.
  Get().now += q > 0 ? (std::max<int64_t>(ms, 1) + q - 1) / q * q : ms;
  return 0;
}
// Not logged, so polling the clock does not use up the call limit. Reading it does not advance it,
// so a wait needs a sleep to end.
int64_t QAPI_CALL GetTickCount() {
  InFake inside;
  return Get().now;
}
int32_t QAPI_CALL FreeAPI() {
  InFake inside;
  Log([&] { return std::string("FreeAPI"); });
  // The open requests are only counted here, not dropped, so a later close still finds them.
  if (!Get().open.empty()) {
    Get().breaches.push_back("FreeAPI with " + std::to_string(Get().open.size()) +
                             " request(s) open");
  }
  Get().registered = false;
  return 0;
}
int32_t QAPI_CALL GetFunction(const char* cls, const char* name, char* e) {
  InFake inside;
  Log([&] { return std::string("GetFunction ") + cls + " " + name; });
  NeedsHub("GetFunction");
  // Cleared first, so a lookup that fails leaves no expected device from an earlier one.
  Get().lastLookup.clear();
  if (Get().getFunction) return Get().getFunction(cls, name, e);
  for (const auto& [fd, f] : Get().functions) {
    if (f.cls == cls && f.name == name) {
      Get().lastLookup = name;
      return fd;
    }
  }
  Say(e, std::string("no function ") + name);
  return -4;
}
int32_t QAPI_CALL GetFunctionsByClass(const char* cls, int32_t previous, int32_t* buffer,
                                      int32_t size, int32_t* needed, char*) {
  InFake inside;
  Log([&] { return std::string("GetFunctionsByClass ") + cls + " " + std::to_string(previous); });
  NeedsHub("GetFunctionsByClass");
  std::vector<int32_t> after;
  // A previous descriptor of 0 starts at the front. One that is unknown or of another class never
  // starts the list, and the result is empty.
  bool started = previous == 0;
  for (const auto& [fd, f] : Get().functions) {
    if (f.cls != cls) continue;
    if (started) after.push_back(fd);
    // Tested after the push, so the previous descriptor itself is left out: of 3, 5 and 8,
    // previous 5 gives just 8.
    if (fd == previous) started = true;
  }
  *needed = Get().classNeeded.value_or(static_cast<int32_t>(4 * after.size()));
  // The needed size covers the whole result while the buffer gets what fits: three functions need
  // 12 bytes, and a size of 8 receives two of them.
  for (size_t i = 0; i < after.size() && i < static_cast<size_t>(size) / 4; ++i)
    buffer[i] = after[i];
  return 0;
}
int32_t QAPI_CALL GetFunctionInfo(int32_t fd, int32_t* device, char* serial, char* id, char* third,
                                  char* fourth, char* e) {
  InFake inside;
  Log([&] { return "GetFunctionInfo " + std::to_string(fd); });
  NeedsHub("GetFunctionInfo");
  auto it = Get().functions.find(fd);
  if (it == Get().functions.end()) {
    Say(e, "unknown descriptor");
    return -4;
  }
  if (device) *device = it->second.device;
  Put(serial, kSerialAreaSize, it->second.serial);
  Put(id, kFunctionIdAreaSize, it->second.id);
  Put(third, kThirdAreaSize, "third");
  Put(fourth, kFourthAreaSize, "fourth");
  return 0;
}
int32_t QAPI_CALL GetDevicePath(int32_t device, char* root, char* path, int32_t size,
                                int32_t* needed, char* e) {
  InFake inside;
  Log([&] { return "GetDevicePath " + std::to_string(device) + " " + std::to_string(size); });
  NeedsHub("GetDevicePath");
  if (Get().getDevicePath) {
    const int32_t r = Get().getDevicePath(device, e);
    // Only a negative result ends the query; with any other, the table still answers.
    if (r < 0) return r;
  }
  // A device without a path gets an empty entry here, so the query succeeds with an empty root and
  // a needed size of 1.
  const auto& p = Get().paths[device];
  Put(root, kRootDeviceAreaSize, p.first);
  *needed = Get().pathNeeded.value_or(static_cast<int32_t>(p.second.size() + 1));
  if (path && size > 0) Put(path, static_cast<size_t>(size), p.second);
  return 0;
}
int32_t QAPI_CALL RequestOpen(QRequestHandle* h, const char* root, char* e) {
  InFake inside;
  Log([&] { return std::string("RequestOpen ") + root; });
  NeedsHub("RequestOpen");
  if (Get().requestOpen) {
    const int32_t r = Get().requestOpen(e);
    if (r < 0) return r;
  }
  for (const auto& [id, r] : Get().open) {
    // The older request stays in the list under its own id, but the record is about to be
    // overwritten and can no longer name it.
    if (r.where == h) Get().breaches.push_back("RequestOpen over a request still open");
  }
  // Ids start at 1, so a zeroed handle names no open request.
  const uint32_t id = static_cast<uint32_t>(++Get().opens);
  std::memset(h->bytes, 0, sizeof h->bytes);
  std::memcpy(h->bytes, &id, sizeof id);
  OpenRequest& r = Get().open[id];
  r.where = h;
  r.root = root;
  r.endsAfterScript = Get().eofAfterScript && !Get().silentRoots.count(root);
  r.streams = Get().streamingRoots.count(root) > 0;
  // Latency runs from the open, not the write: opened at 1000 with 20 ms, the answer can be read
  // from 1020.
  r.readableAt = Get().now + Get().answerLatencyMs;
  // A silent root takes nothing from the queue, so the scripted answers stay in step with the
  // requests to other roots.
  if (Get().silentRoots.count(root)) {
    r.script.clear();
  } else if (!Get().answers.empty()) {
    r.script = Get().answers.front();
    Get().answers.pop_front();
  } else {
    r.script = Get().defaultAnswer;
  }
  return 0;
}
int32_t QAPI_CALL RequestWrite(QRequestHandle* h, const char* bytes, int32_t count, char* e) {
  InFake inside;
  const std::string text(bytes, static_cast<size_t>(count));
  Log([&] { return std::string("RequestWrite"); });
  OpenRequest* open = Find(h, "RequestWrite");
  if (!open) return -2;
  if (Get().requestWrite) {
    const int32_t r = Get().requestWrite(open->root, text, e);
    // A refused write returns before it is recorded, so the written lists hold accepted requests
    // only.
    if (r < 0) return r;
  }
  Get().written.push_back(text);
  Get().writtenTo.emplace_back(open->root, text);
  CheckDevice(*open, HandleId(h), text);
  return count;
}
int32_t QAPI_CALL RequestReadNonBlock(QRequestHandle* h, char* buffer, int32_t max, char* e) {
  InFake inside;
  Log([&] { return "RequestReadNonBlock " + std::to_string(max); });
  OpenRequest* r = Find(h, "RequestReadNonBlock");
  if (!r) return -2;
  if (Get().now < r->readableAt) return 0;
  if (r->streams) {
    // Each piece costs a millisecond, so a caller's time limit is reached even if it never sleeps.
    Get().now += 1;
    std::memset(buffer, 'x', static_cast<size_t>(max));
    return max;
  }
  if (r->script.empty()) return 0;
  const Read next = r->script.front();
  // Removed before it is used, so a scripted failure is reported once and the next read goes on
  // with the script.
  r->script.pop_front();
  if (next.bytes.empty()) {
    if (next.count < 0) Say(e, "read failed");
    return next.count;
  }
  std::memcpy(buffer, next.bytes.data(), next.bytes.size());
  return static_cast<int32_t>(next.bytes.size());
}
int32_t QAPI_CALL RequestEOF(QRequestHandle* h, char*) {
  InFake inside;
  Log([&] { return std::string("RequestEOF"); });
  OpenRequest* r = Find(h, "RequestEOF");
  if (!r) return -2;
  // Even an answer with an empty script does not end before its latency has passed.
  if (Get().now < r->readableAt) return 0;
  return r->script.empty() && r->endsAfterScript && !r->streams ? 1 : 0;
}
int32_t QAPI_CALL RequestClose(QRequestHandle* h, char* e) {
  InFake inside;
  Log([&] { return std::string("RequestClose") + (e ? " with area" : ""); });
  // Counts every close, including one on a handle that is not open.
  ++Get().closes;
  if (OpenRequest* r = Find(h, "RequestClose")) {
    // The same condition under which RequestEOF returns 1, judged at the moment of closing whether
    // or not the caller asked.
    const bool ended =
        Get().now >= r->readableAt && r->script.empty() && r->endsAfterScript && !r->streams;
    ++(ended ? Get().closedComplete : Get().closedCut)[r->root];
    // Comes last, because it destroys the request that r points to.
    Get().open.erase(HandleId(h));
  }
  return 0;
}
}  // extern "C"
}  // namespace impl

// Gives 0 without a fake, so the clock may be asked outside an installation.
int64_t SystemClock() { return g_fake ? g_fake->now : 0; }

}  // namespace

Qapi& Get() { return *g_fake; }

void AddLed(Qapi& q, int32_t fd, int32_t device, const std::string& serial, int n) {
  const std::string id = "colorLed" + std::to_string(n);
  // Lookups go by the full name: serial "A1" and n 2 give "A1.colorLed2". A descriptor already in
  // use is replaced.
  q.functions[fd] = {"ColorLed", serial + "." + id, device, serial, id};
  q.paths[device] = {serial, "/"};
}

void AddModule(Qapi& q, int32_t fd, int32_t device, const std::string& serial) {
  q.functions[fd] = {"Module", serial + ".module", device, serial, "module"};
  q.paths[device] = {serial, "/"};
}

std::string SetRequest(const std::string& functionId, const std::string& attribute,
                       const std::string& value) {
  return "GET /api/" + functionId + "/" + attribute + "?" + attribute + "=" + value +
         " HTTP/1.1\r\n\r\n";
}

// The luminosity write is repeated for each LED, so two LEDs give six requests.
std::vector<std::string> StartWrites(int leds) {
  std::vector<std::string> writes;
  for (int k = 1; k <= leds; ++k) {
    const std::string led = "colorLed" + std::to_string(k);
    writes.push_back(SetRequest(led, "rgbColor", "0xFF0000"));
    writes.push_back(SetRequest("module", "luminosity", "2"));
    writes.push_back(SetRequest(led, "rgbColor", "0x000000"));
  }
  return writes;
}

bool IsColourWrite(const std::string& request) {
  return request.find("/hslColor?hslColor=") != std::string::npos;
}

// Fills new maps instead of changing the old ones, so descriptors can be swapped: {1 to 2, 2 to 1}
// loses neither. Descriptors the maps do not name stay as they are.
void Renumber(Qapi& q, const std::map<int32_t, int32_t>& devices,
              const std::map<int32_t, int32_t>& functions) {
  const auto renamed = [](const std::map<int32_t, int32_t>& names, int32_t d) {
    const auto it = names.find(d);
    return it == names.end() ? d : it->second;
  };
  std::map<int32_t, Function> newFunctions;
  for (auto [fd, f] : q.functions) {
    f.device = renamed(devices, f.device);
    newFunctions[renamed(functions, fd)] = f;
  }
  std::map<int32_t, std::pair<std::string, std::string>> newPaths;
  for (const auto& [d, path] : q.paths) newPaths[renamed(devices, d)] = path;
  q.functions = std::move(newFunctions);
  q.paths = std::move(newPaths);
}

// Requests still open to the device are left open, and the caller has to close them.
void Unplug(Qapi& q, int32_t device) {
  for (auto it = q.functions.begin(); it != q.functions.end();) {
    // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
    it = it->second.device == device ? q.functions.erase(it) : std::next(it);
  }
  q.paths.erase(device);
}

uint32_t HandleId(const QRequestHandle* h) {
  uint32_t id = 0;
  if (h) std::memcpy(&id, h->bytes, sizeof id);
  return id;
}

bool InsideFake() { return g_depth > 0; }

// The list macro fills the table entry by entry, so a function added to the list needs one of the
// same name in impl before this compiles.
QApiTable Table() {
  QApiTable t;
#define FAKE_ENTRY(Name, Result, Params, Args) t.Name = impl::Name;
  QAPI_FUNCTIONS(FAKE_ENTRY)
#undef FAKE_ENTRY
  return t;
}

// Deletes the previous fake, so references from an earlier Install or Get must not be used
// afterwards. The new state is in place before the table and clock that read it.
Qapi& Install() {
  delete g_fake;
  g_fake = new Qapi();
  SetNativeApi(Table());
  SetSystemClock(SystemClock);
  return *g_fake;
}

// The clock is given back but the native table is not, so library calls that reach it must wait
// for the next Install.
void Uninstall() {
  delete g_fake;
  g_fake = nullptr;
  SetSystemClock(nullptr);
}

// Matches by prefix alone: "GetFunction" also counts GetFunctionInfo and GetFunctionsByClass,
// while "GetFunction " with the space counts just the lookups.
int Count(const std::string& prefix) {
  int n = 0;
  for (const std::string& c : Get().calls) n += c.compare(0, prefix.size(), prefix) == 0;
  return n;
}

}  // namespace quarn::fake
