// The plug-in's portable core over a native library that answers whatever the input says:
// starts (LED discovery through the device library), frames with their writes, and stops
// (FreeApi), one session after another with the library loaded once. Besides the seam's rules
// (fuzzed_qapi.h), on every input:
// - no callback makes more native sleeps than its one wait allows, moves the system's clock
//   further than that wait and its last sleep, or reads more pieces than the wait rules let it
//   (all counted on the scripted library's clock: nothing here takes real time);
// - no exception leaves a callback;
// - no request is open after a stop, nor after a start that failed;
// - every LED of the list is one the library enumerated;
// - in a session where the library never misbehaves (it may give its descriptors to other
//   devices, as the shape says), every write goes to the device that holds its function then,
//   and no device ever has two requests open; and, when every answer also comes within
//   RequestTimeoutMs by every clock of the waits, each module receives its start's writes in
//   order, and a colour only after all of them; what it has not received by the stop is still
//   kept, not lost;
// - nothing leaks once the library's caches are freed, as when the DLL unloads.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "bitmap_platform.h"
#include "device/quarn_api.h"
#include "device/wait_rules.h"
#include "fake_qapi.h"
#include "fuzzed_qapi.h"
#include "plugin/quarn_plugin.h"

// In the fuzz build the wait's last bounds must be its small ones: with the product's, an input
// that runs into them costs seconds, and the fuzzer makes a quarter of its runs.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
static_assert(quarn::kFuzzingBounds && quarn::kMaxPieces <= 1024 &&
                  quarn::kMsPerAllowedSleep > quarn::kSleepStepMs,
              "wait_rules.h did not take the fuzz build's small bounds");
#endif

namespace {

using namespace quarn;
using fuzz::Require;

QApiTable g_toLoad;
bool LoadFuzzed(QApiTable& table, std::string&) {
  table = g_toLoad;
  return true;
}
void NoBox(const std::string&) {}
int64_t StoppedClock() { return 5; }

// Modules QRN-A, QRN-B, ... with their LEDs, answering after the shape's latency.
void Populate(fake::Qapi& q, const fuzz::Shape& shape) {
  for (int d = 1; d <= shape.modules; ++d) {
    const std::string serial = std::string("QRN-") + static_cast<char>('A' + d - 1);
    fake::AddModule(q, 256 * d, d, serial);
    for (int k = 1; k <= shape.leds; ++k) fake::AddLed(q, 256 * d + k, d, serial, k);
  }
  q.registered = false;
  q.keepCalls = false;
  q.defaultAnswer = {{"HTTP/1.1 200 OK\r\n\r\n{}"}};
  q.answerLatencyMs = shape.answerLatencyMs;
  q.sleepQuantumMs = shape.sleepQuantumMs;
}

// Whether every answer comes before its request's own deadline passes by any of its clocks:
// RequestTimeoutMs, and the sleeps a wait may take, each as long as a sleep here is.
bool AnswersInTime(const fuzz::Shape& shape) {
  const int64_t sleepMs = std::max<int64_t>(shape.sleepQuantumMs, kSleepStepMs);
  return shape.answerLatencyMs + sleepMs < RequestTimeoutMs &&
         shape.answerLatencyMs / sleepMs + 2 < MaxSleeps(RequestTimeoutMs);
}

class Run {
 public:
  Run(const uint8_t* data, size_t size) : records_(fuzz::SplitRecords(data, size)) {
    for (const fuzz::Record& r : records_) {
      if (r.place == fuzz::kShapePlace) shape_ = fuzz::ReadShape(r.payload);
    }
    fake_ = &fake::Install();
    Populate(*fake_, shape_);
    if (shape_.systemClockStops) SetSystemClock(StoppedClock);
    // A fresh library, as after loading the DLL; qapi.dll is bound at the first registration.
    ExceptionsDisabled = false;
    g_toLoad = fuzz::FuzzedTable(records_);
    ResetNativeApi();
    SetNativeLoader(LoadFuzzed);
    // Whatever the records make of them, no callback ends without them: a bound on its calls.
    callLimit_ = 4 * kMaxPieces + 8 * MaxSleeps(RequestTimeoutMs) +
                 2000 * (static_cast<int64_t>(records_.size()) + shape_.modules * shape_.leds + 4);
  }
  // Everything the input made is freed before it ends: libFuzzer, finding as many frees as
  // mallocs, need not run it again to look for a leak.
  ~Run() {
    FreeColorLedCache();
    FreeModuleCache();
    FreeDeviceCache();
    ResetNativeApi();
    SetNativeLoader(nullptr);
    g_toLoad = QApiTable{};
    fuzz::EndInput();
    fake::Uninstall();
  }

  void Sessions() {
    QuarnPlugin plugin(platform_, NoBox);
    for (int s = 1; s <= shape_.sessions; ++s) {
      platform_.windowFails = s == shape_.windowFailsIn;
      const size_t writtenBefore = fake_->writtenTo.size();
      const size_t deviceBreachesBefore = fake_->deviceBreaches.size();
      const int64_t misbehavedBefore = fuzz::Misbehaviours();
      const int started = Callback("Init", plugin, [&] { return plugin.VisInit(spectrum_); });
      if (started != 0) {
        Require(!plugin.HasWindow(), "a start that failed left its window");
        Require(fake_->open.empty(), "a start that failed left a request open");
        continue;
      }
      Require(plugin.Leds() != nullptr, "a start without an LED list");
      for (const TQColorLed* led : *plugin.Leds()) {
        if (!fuzz::Enumerated(led->FunctionName))
          fuzz::Broken("LED " + led->FunctionName +
                       " is in the list, but qapi.dll never enumerated it");
      }
      for (int f = 0; f < shape_.frames; ++f) {
        fake_->now += 33;  // the host's frame delay
        if (f + 1 == shape_.renumberBeforeFrame) Renumber();
        std::memset(spectrum_, (f * 23 + s * 71) & 0xFF, sizeof spectrum_);
        Callback("Render", plugin, [&] { return plugin.VisRender(spectrum_); });
      }
      const bool sound = fuzz::Misbehaviours() == misbehavedBefore;
      if (sound && AnswersInTime(shape_)) RequireWholeStarts(writtenBefore, *plugin.Leds());
      Callback("Quit", plugin, [&] { return plugin.VisQuit(), 0; });
      if (sound && fake_->deviceBreaches.size() > deviceBreachesBefore)
        fuzz::Broken(fake_->deviceBreaches[deviceBreachesBefore]);
      Require(fake_->open.empty(), "a request is still open after Quit");
    }
  }

 private:
  // The library gives its descriptors to other devices, as one whose descriptors are places in
  // its lists does when they change.
  void Renumber() {
    const int m = shape_.modules;
    std::map<int32_t, int32_t> devices, functions;
    switch (shape_.renumbering) {
      case 0:  // two modules exchange theirs
        if (m >= 2) devices = {{1, 2}, {2, 1}};
        break;
      case 1:  // every module's moves on by one
        for (int d = 1; d <= m; ++d) devices[d] = d % m + 1;
        break;
      case 2: {  // the LEDs' function descriptors move on by one
        std::vector<int32_t> leds;
        for (const auto& [fd, f] : fake_->functions) {
          if (f.cls == "ColorLed") leds.push_back(fd);
        }
        for (size_t i = 0; i < leds.size(); ++i) functions[leds[i]] = leds[(i + 1) % leds.size()];
        break;
      }
      default:  // the first module unplugged, the others moving up
        fake::Unplug(*fake_, 1);
        for (int d = 2; d <= m; ++d) devices[d] = d - 1;
    }
    fake::Renumber(*fake_, devices, functions);
  }

  // Each module's writes since `from`: its start, in the order its LEDs were found, nothing of
  // it lost (what has not gone out is still kept), and colours only after the whole start.
  void RequireWholeStarts(size_t from, const LedList& leds) const {
    std::map<std::string, std::vector<std::string>> starts;  // by serial, the module's root
    for (const TQColorLed* led : leds) {
      const size_t dot = led->FunctionName.find('.');
      const std::string id = led->FunctionName.substr(dot + 1);
      std::vector<std::string>& start = starts[led->FunctionName.substr(0, dot)];
      start.push_back(fake::SetRequest(id, "rgbColor", "0xFF0000"));
      start.push_back(fake::SetRequest("module", "luminosity", "2"));
      start.push_back(fake::SetRequest(id, "rgbColor", "0x000000"));
    }
    for (const auto& [root, start] : starts) {
      size_t sent = 0;
      bool colour = false;
      for (size_t i = from; i < fake_->writtenTo.size(); ++i) {
        const auto& [r, text] = fake_->writtenTo[i];
        if (r != root) continue;
        if (sent < start.size() && text == start[sent]) {
          if (colour) fuzz::Broken(root + " got a start write after a colour: " + text);
          ++sent;
        } else {
          if (!fake::IsColourWrite(text) || sent != start.size())
            fuzz::Broken(root + " got " + text + " after " + std::to_string(sent) + " of its " +
                         std::to_string(start.size()) + " start writes");
          colour = true;
        }
      }
      // A device's first write never waits, so one that got nothing lost its whole start.
      if (sent == 0) fuzz::Broken(root + " got none of its start writes");
      const TQDevice* device = TQDevice::Known(root);
      const size_t kept = device ? device->KeptWrites() : 0;
      if (sent + kept != start.size())
        fuzz::Broken(root + " lost start writes: " + std::to_string(sent) + " sent and " +
                     std::to_string(kept) + " kept of " + std::to_string(start.size()));
    }
  }

  // One player callback, and what the wait rules allow it.
  template <typename Body>
  int Callback(const char* name, const QuarnPlugin& plugin, Body body) {
    fuzz::BeginCallback(name, callLimit_);
    const int64_t start = fake_->now;
    int result = 0;
    try {
      result = body();
    } catch (const std::exception& e) {
      fuzz::Broken(std::string("an exception left ") + name + ": " + e.what());
    } catch (...) {
      fuzz::Broken(std::string("an exception left ") + name);
    }
    const fuzz::CallbackCost cost = fuzz::EndCallback();
    if (cost.sleeps > MaxSleeps(RequestTimeoutMs))
      fuzz::Broken(std::string(name) + " made " + std::to_string(cost.sleeps) + " native sleeps");
    if (!shape_.systemClockStops) {
      const int64_t elapsed = fake_->now - start;
      if (elapsed > RequestTimeoutMs + cost.maxAdvance)
        fuzz::Broken(std::string(name) + " took " + std::to_string(elapsed) +
                     " ms, its longest sleep " + std::to_string(cost.maxAdvance) + " ms");
    }
    // One budget of pieces, then a few more per write that follows it and per device at the
    // stop; a start writes each LED four times (red, its module, black, the first frame).
    const int64_t leds = plugin.Leds() ? static_cast<int64_t>(plugin.Leds()->size()) : 0;
    const int64_t writes = std::strcmp(name, "Init") == 0     ? 4 * leds
                           : std::strcmp(name, "Render") == 0 ? leds
                                                              : 0;
    const int64_t pieceBound = kMaxPieces + (kPiecesPastDeadline + 1) * writes +
                               2 * kPiecesPerTurn * static_cast<int64_t>(DeviceCacheSize());
    if (cost.pieces > pieceBound)
      fuzz::Broken(std::string(name) + " made " + std::to_string(cost.pieces) +
                   " reads of pieces, more than " + std::to_string(pieceBound));
    return result;
  }

  std::vector<fuzz::Record> records_;
  fuzz::Shape shape_;
  fake::Qapi* fake_ = nullptr;
  fake::BitmapPlatform platform_;
  SpectrumData spectrum_ = {};
  int64_t callLimit_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Run run(data, size);
  run.Sessions();
  return 0;
}
