// The plug-in's callbacks over a misbehaving native library: every native function failing
// at every one of its calls in a session (start, frames, stop, start, frames, stop), and the
// faults that once held the player. After each run: no callback waited past its bound (on the
// fake library's own clock, so nothing here is timed), the library was used as it must be (no
// request opened over an open one, none left open when the library is freed), and a clean
// start afterwards does exactly what a clean start does.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>

#include "bitmap_platform.h"
#include "device_fixture.h"
#include "fake_qapi.h"
#include "fault_table.h"
#include "plugin/quarn_plugin.h"

namespace quarn {
namespace {

using fault::Fault;
using fault::Kind;
using F = QApiFunction;
using fake::BitmapPlatform;
using fake::Script;

int g_boxes = 0;
void CountBox(const std::string&) { ++g_boxes; }

// The table the first hub registration loads, as the plug-in loads qapi.dll only then.
QApiTable g_tableToLoad;
bool LoadTable(QApiTable& table, std::string&) {
  table = g_tableToLoad;
  return true;
}

// The bound of one callback: the shared wait budget and the last 1 ms sleep.
constexpr int64_t kCallbackBoundMs = RequestTimeoutMs + 2 * kSleepStepMs;
constexpr int kFrames = 3;

// The serial (and root) of module d, counted from 1: QRN-A, QRN-B, ...
std::string Root(int d) { return std::string("QRN-") + static_cast<char>('A' + d - 1); }

struct Callback {
  std::string name;
  int64_t startMs = 0, elapsedMs = 0;  // on the fake's clock, which only its sleeps move
  int sleeps = 0;
  std::vector<std::string> calls;
  size_t writes = 0;
  std::vector<std::pair<std::string, std::string>> sent;  // root and text of each write
};

class FaultSuite : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    Build();
  }
  // The plug-in loads its native library at the first hub registration, so a start begins
  // without it.
  static void LoadAtFirstStart(const QApiTable& table) {
    g_tableToLoad = table;
    ResetNativeApi();
    SetNativeLoader(LoadTable);
  }
  // Modules with two LEDs each (or `leds`), every answer arriving a millisecond after its
  // request.
  void Build(int modules = 3, int leds = 2) {
    LoadAtFirstStart(fake::Table());
    for (int d = 1; d <= modules; ++d) {
      const std::string serial = Root(d);
      AddModule(256 * d, d, serial);
      for (int k = 1; k <= leds; ++k) AddLed(256 * d + k, d, serial, k);
    }
    fake->registered = false;
    fake->defaultAnswer = {{"HTTP/1.1 200 OK\r\n\r\n{}"}};
    fake->answerLatencyMs = 1;
  }
  void TearDown() override {
    DeviceTest::TearDown();
    SetNativeLoader(nullptr);
  }
  // A fresh library, as after loading the DLL again.
  void Restart(int modules = 3, int leds = 2) {
    TearDown();
    fake = &fake::Install();
    ExceptionsDisabled = false;
    Build(modules, leds);
    log.clear();
  }
  template <typename Body>
  void Timed(const std::string& name, Body body) {
    for (int f = 0; f < kQApiFunctionCount; ++f)
      firstCalls[f].push_back(fault::Calls(static_cast<F>(f)) + 1);
    fake->calls.clear();
    const int64_t start = fake->now;
    const size_t written = fake->written.size();
    fake->callLimit = 100000;
    try {
      body();
    } catch (const std::exception& e) {
      fake->callLimit = 0;
      throw std::runtime_error(name + ": " + e.what());
    }
    fake->callLimit = 0;
    Callback c;
    c.name = name;
    c.startMs = start;
    c.elapsedMs = fake->now - start;
    c.sleeps = fake::Count("Sleep ");
    c.calls = fake->calls;
    c.writes = fake->written.size() - written;
    c.sent.assign(fake->writtenTo.begin() + static_cast<long>(written), fake->writtenTo.end());
    log.push_back(c);
  }
  void Session(QuarnPlugin& plugin, int frames = kFrames) {
    SpectrumData spectrum = {};
    Timed("Init", [&] { plugin.VisInit(spectrum); });
    for (int i = 0; i < frames; ++i) {
      fake->now += 33;  // the host's frame delay
      std::memset(spectrum, 40 * i, sizeof spectrum);
      Timed("Render", [&] { EXPECT_EQ(plugin.VisRender(spectrum), 0); });
    }
    Timed("Quit", [&] { plugin.VisQuit(); });
  }
  // Whether every callback so far kept its bound; says which did not.
  std::string OverBound(int64_t boundMs = kCallbackBoundMs) const {
    std::string over;
    for (size_t i = 0; i < log.size(); ++i) {
      if (log[i].elapsedMs > boundMs || log[i].sleeps > kCallbackBoundMs) {
        over += log[i].name + " #" + std::to_string(i) + " took " +
                std::to_string(log[i].elapsedMs) + " ms, " + std::to_string(log[i].sleeps) +
                " sleeps; ";
      }
    }
    return over;
  }
  // Two sessions with the faults, then a clean one; returns the clean session's callbacks.
  std::vector<Callback> RunWith(const std::vector<Fault>& faults) {
    LoadAtFirstStart(fault::Wrap(fake::Table(), faults));
    {
      QuarnPlugin plugin(platform, CountBox);
      Session(plugin);
      Session(plugin);
      SetNativeApi(fake::Table());
      const size_t before = log.size();
      Session(plugin);
      return std::vector<Callback>(log.begin() + static_cast<long>(before), log.end());
    }
  }
  BitmapPlatform platform;
  std::vector<Callback> log;
  // For each function, the number of its first call in each callback so far.
  std::array<std::vector<int>, kQApiFunctionCount> firstCalls;
};

// What a clean session must repeat exactly: every write in order, every native call of the
// start and the frames in order, and those of the stop in any order (it visits the devices
// in the order the library first met them).
void ExpectSameSession(const std::vector<Callback>& clean, const std::vector<Callback>& baseline,
                       const std::string& what) {
  ASSERT_EQ(clean.size(), baseline.size()) << what;
  for (size_t i = 0; i < clean.size(); ++i) {
    std::vector<std::string> a = clean[i].calls, b = baseline[i].calls;
    if (clean[i].name == "Quit") {
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
    }
    EXPECT_EQ(a, b) << what << ": " << clean[i].name << " #" << i;
  }
}

TEST_F(FaultSuite, EveryFunctionFailingAtEveryCallHoldsNothingAndLeavesACleanStart) {
  // The clean run: how often each function is called, and what a clean start does.
  const std::vector<Callback> baseline = RunWith({});
  ASSERT_TRUE(fake->breaches.empty()) << fake->breaches.front();
  ASSERT_GT(fault::Calls(F::RequestWrite), 0);

  // Each function fails once at each of its calls in the two sessions, and for good from its
  // first call in each callback on, also with a message that fills the whole error area; each
  // misbehaviour strikes once, and for good, from each callback on.
  std::vector<Fault> faults;
  auto starts = [&](F f) {
    std::vector<int> k = firstCalls[static_cast<size_t>(f)];
    k.resize(k.size() / 3 * 2);  // the faulty sessions, not the clean one
    k.erase(std::unique(k.begin(), k.end()), k.end());
    if (!k.empty() && k.back() > fault::Calls(f)) k.pop_back();
    return k;
  };
  for (int i = 0; i < kQApiFunctionCount; ++i) {
    const F f = static_cast<F>(i);
    for (int k = 1; k <= fault::Calls(f); ++k) faults.push_back({f, k, Kind::Fail, false});
    for (int k : starts(f)) {
      faults.push_back({f, k, Kind::Fail, true});
      faults.push_back({f, k, Kind::FailUnterminated, true});
    }
  }
  for (const auto& [kind, f] : fault::kMisbehaviours) {
    for (int k : starts(f)) {
      faults.push_back({f, k, kind, false});
      faults.push_back({f, k, kind, true});
    }
  }

  // What the suite tried, for docs/reliability.md.
  std::map<std::string, int> byKind;
  for (const Fault& f : faults) {
    std::string kind = fault::Describe({f.function, 0, f.kind, f.fromThenOn});
    kind.erase(0, fault::Name(f.function).size() + 1);
    kind.replace(kind.find(" at call 0"), std::string::npos,
                 f.fromThenOn ? " from a callback's first call on" : " once");
    ++byKind[kind];
  }
  for (const auto& [kind, n] : byKind) std::printf("%5d runs: %s\n", n, kind.c_str());

  int runs = 0;
  for (const Fault& fault : faults) {
    Restart();
    const std::string what = fault::Describe(fault);
    std::vector<Callback> clean;
    try {
      clean = RunWith({fault});
    } catch (const std::exception& e) {
      ADD_FAILURE() << what << ": " << e.what();
      return;
    }
    ++runs;
    EXPECT_EQ(OverBound(), "") << what;
    EXPECT_TRUE(fake->breaches.empty()) << what << ": " << fake->breaches.front();
    ExpectSameSession(clean, baseline, what);
    if (HasFailure()) return;  // one fault's story is enough to read
  }
  // Two sessions make about 1,200 native calls (a write makes seven); far fewer runs would
  // mean the sessions stopped reaching the frames.
  EXPECT_GT(runs, 1400);
}

// ---- The faults that once held the player, one case each --------------------------------

class HeldPlayer : public FaultSuite {
 protected:
  // Writes each root received, in order.
  std::vector<std::string> WritesTo(const std::string& root) const {
    std::vector<std::string> out;
    for (const auto& [r, text] : fake->writtenTo) {
      if (r == root) out.push_back(text);
    }
    return out;
  }
  // One frame after the host's frame delay, its spectrum changing with the frame's number.
  void Frame(QuarnPlugin& plugin) {
    fake->now += 33;
    std::memset(spectrum, (frames++ * 23) & 0xFF, sizeof spectrum);
    Timed("Render", [&] { EXPECT_EQ(plugin.VisRender(spectrum), 0); });
  }
  // Frames until the fake's clock has moved on by ms, or at most maxFrames of them.
  void FramesFor(QuarnPlugin& plugin, int64_t ms, int maxFrames = 1000) {
    const int64_t end = fake->now + ms;
    for (int i = 0; i < maxFrames && fake->now < end; ++i) Frame(plugin);
  }
  // Writes to one root from callback `from` on.
  int WritesSince(size_t from, const std::string& root) const {
    int n = 0;
    for (size_t i = from; i < log.size(); ++i) {
      for (const auto& [r, text] : log[i].sent) n += r == root;
    }
    return n;
  }
  // The most start writes a module 1 to `modules` keeps, still to be sent.
  static int64_t MostKept(int modules) {
    size_t most = 0;
    for (int d = 1; d <= modules; ++d) {
      if (const TQDevice* device = TQDevice::Known(Root(d)))
        most = std::max(most, device->KeptWrites());
    }
    return static_cast<int64_t>(most);
  }
  // A fresh library, and the frames' spectra from the first again.
  void Fresh(int modules = 3, int leds = 2) {
    Restart(modules, leds);
    frames = 0;
    std::memset(spectrum, 0, sizeof spectrum);
  }
  SpectrumData spectrum = {};
  int frames = 0;
};

TEST_F(HeldPlayer, DevicesThatStopAnsweringAtOnceCostOneBudgetThenNothingAndResumeByThemselves) {
  // What the answering device receives, and what a frame costs, when all answer.
  {
    QuarnPlugin plugin(platform, CountBox);
    Timed("Init", [&] { plugin.VisInit(spectrum); });
    for (int i = 0; i < 300; ++i) Frame(plugin);
    Timed("Quit", [&] { plugin.VisQuit(); });
  }
  const std::vector<Callback> healthy = log;
  const std::vector<std::string> healthyC = WritesTo("QRN-C");

  for (const bool fromTheStart : {true, false}) {
    SCOPED_TRACE(fromTheStart ? "silent from the start" : "silent from the first frame");
    Fresh();
    if (fromTheStart) fake->silentRoots = {"QRN-A", "QRN-B"};
    QuarnPlugin plugin(platform, CountBox);
    Timed("Init", [&] { plugin.VisInit(spectrum); });
    fake->silentRoots = {"QRN-A", "QRN-B"};
    FramesFor(plugin, 5000);
    EXPECT_EQ(OverBound(), "");
    // The first callback that meets them waits once for both; later frames do not wait for
    // them.
    const size_t first = fromTheStart ? 0 : 1;
    EXPECT_GE(log[first].elapsedMs, RequestTimeoutMs - 1);
    for (size_t i = first + 1; i < log.size(); ++i)
      EXPECT_LE(log[i].elapsedMs, healthy[1].elapsedMs) << i;
    // From then on each is tried again about once a second, not once a frame.
    const double seconds =
        static_cast<double>(fake->now - log[first].startMs - log[first].elapsedMs) / 1000;
    for (const char* silent : {"QRN-A", "QRN-B"}) {
      const int tries = WritesSince(first + 1, silent);
      EXPECT_GE(tries, seconds - 2) << silent;
      EXPECT_LE(tries, seconds + 1) << silent;
    }
    // The device that kept answering gets every frame's colours.
    for (size_t i = 1; i < log.size(); ++i) {
      int toC = 0;
      for (const auto& [root, text] : log[i].sent) toC += root == "QRN-C";
      EXPECT_EQ(toC, 2) << i;
    }
    // They answer again: within about a second their answers are read, and they are waited
    // for as before.
    fake->silentRoots.clear();
    const int endedBefore = fake->closedComplete["QRN-A"];
    FramesFor(plugin, 1500);
    EXPECT_GT(fake->closedComplete["QRN-A"], endedBefore);
    EXPECT_EQ(log.back().elapsedMs, healthy[1].elapsedMs);
    EXPECT_EQ(log.back().writes, 6u);
    Timed("Quit", [&] { plugin.VisQuit(); });
    EXPECT_EQ(OverBound(), "");
    EXPECT_TRUE(fake->breaches.empty()) << fake->breaches.front();
    // When the start has not met them, the answering device receives exactly what it does
    // when all answer.
    const std::vector<std::string> c = WritesTo("QRN-C");
    if (!fromTheStart) {
      ASSERT_LE(c.size(), healthyC.size());
      EXPECT_EQ(c, std::vector<std::string>(healthyC.begin(),
                                            healthyC.begin() + static_cast<long>(c.size())));
    }
  }
}

// Modules whose answers all take the same time, through the fault table; writes, frame by
// frame, against a run where every answer takes a millisecond.
TEST_F(HeldPlayer, SlowDevicesAreNeverCutShortAndGetEveryWriteOnceTheirAnswersCome) {
  struct {
    int64_t latencyMs;
    int modules;
  } cases[] = {{40, 2}, {40, 8}, {150, 2}, {150, 8}, {400, 2}, {400, 8}, {1500, 2}, {1500, 8}};
  constexpr int kRunMs = 8000;
  for (const auto& c : cases) {
    const std::string what =
        std::to_string(c.modules) + " modules at " + std::to_string(c.latencyMs) + " ms";
    SCOPED_TRACE(what);
    Fresh(c.modules);
    std::vector<Callback> healthy;
    {
      QuarnPlugin plugin(platform, CountBox);
      Timed("Init", [&] { plugin.VisInit(spectrum); });
      for (int i = 0; i < 300; ++i) Frame(plugin);
      Timed("Quit", [&] { plugin.VisQuit(); });
      healthy = log;
    }
    Fresh(c.modules);
    LoadAtFirstStart(fault::Wrap(
        fake::Table(), {{F::RequestOpen, 1, Kind::SlowAnswers, true, -5, "", c.latencyMs}}));
    QuarnPlugin plugin(platform, CountBox);
    Timed("Init", [&] { plugin.VisInit(spectrum); });
    const int64_t kept = MostKept(c.modules);
    const int64_t start = fake->now;
    FramesFor(plugin, kRunMs, 300);
    const size_t cutsBeforeQuit = fault::CutRequests().size();
    Timed("Quit", [&] { plugin.VisQuit(); });

    EXPECT_EQ(OverBound(), "");
    EXPECT_TRUE(fake->breaches.empty()) << fake->breaches.front();
    // Nothing closed before its answer came but what had been open RequestTimeoutMs, or
    // was still open when Quit's deadline passed.
    for (size_t i = 0; i < cutsBeforeQuit; ++i)
      EXPECT_GE(fault::CutRequests()[i].openMs, RequestTimeoutMs) << fault::CutRequests()[i].root;
    if (fault::CutRequests().size() > cutsBeforeQuit) {
      EXPECT_GE(log.back().elapsedMs, RequestTimeoutMs);
    }
    if (c.latencyMs < RequestTimeoutMs) {
      // Never cut short, Quit included; from an early frame on, every frame's writes are
      // exactly those of the healthy run: once the start's writes that Init's budget left
      // have gone out, one answer and at most a frame each.
      EXPECT_TRUE(fault::CutRequests().empty());
      size_t exactFrom = log.size() - 1;
      while (exactFrom > 1 && log[exactFrom - 1].sent == healthy[exactFrom - 1].sent) --exactFrom;
      const Callback& init = log.front();
      EXPECT_LE(log[exactFrom].startMs - (init.startMs + init.elapsedMs),
                (kept + 2) * c.latencyMs + (kept + 3) * 33);
      EXPECT_GE(log.size(), 8u);
    } else {
      // Each device is tried about once a second.
      const double seconds = static_cast<double>(fake->now - start) / 1000;
      for (int d = 1; d <= c.modules; ++d)
        EXPECT_LE(WritesSince(1, Root(d)), seconds + 2) << Root(d);
      EXPECT_GE(log.size(), 200u);  // the frames did not wait for them
    }
  }
}

// A's answer comes late in the frame and its next request goes unanswered: the frame's
// budget, not that request's own timeout, ends the wait for it.
TEST_F(HeldPlayer, OneBudgetBoundsAFrameInWhichADeviceFallsSilent) {
  QuarnPlugin plugin(platform, CountBox);
  Timed("Init", [&] { plugin.VisInit(spectrum); });
  for (auto& [id, request] : fake->open) {
    if (request.root == "QRN-A") request.readableAt = fake->now + 33 + 200;
  }
  fake->silentRoots = {"QRN-A"};
  Frame(plugin);
  EXPECT_GE(log.back().elapsedMs, RequestTimeoutMs - 1);
  EXPECT_EQ(OverBound(), "");
  EXPECT_EQ(WritesSince(log.size() - 1, "QRN-A"), 1);  // the odd position's write failed
  EXPECT_EQ(fake->closedCut["QRN-A"], 0);
  plugin.VisQuit();
}

TEST_F(HeldPlayer, AnswersThatNeverEndAtQuitShareOneDeadlineAndCompleteOnesAreReadToTheirEnd) {
  QuarnPlugin plugin(platform, CountBox);
  Timed("Init", [&] { plugin.VisInit(spectrum); });
  Timed("Render", [&] { plugin.VisRender(spectrum); });
  // Two of the three devices keep sending without ever ending their answers; the third has
  // sent a long answer (10 KB) that does end.
  for (auto& [id, request] : fake->open) {
    request.streams = request.root != "QRN-C";
    if (!request.streams) request.script = Script(20, {std::string(512, 'c')});
  }
  const int endedBefore = fake->closedComplete["QRN-C"];
  Timed("Quit", [&] { plugin.VisQuit(); });
  // One deadline in all, plus the few pieces read from each once it has passed.
  EXPECT_LE(log.back().elapsedMs, RequestTimeoutMs + 2 * kPiecesPastDeadline + 2 * kSleepStepMs);
  EXPECT_EQ(fake->closedComplete["QRN-C"], endedBefore + 1);
  EXPECT_EQ(fake->closedCut["QRN-A"] + fake->closedCut["QRN-B"], 2);
  EXPECT_TRUE(fake->breaches.empty()) << fake->breaches.front();
}

TEST_F(HeldPlayer, QuitReadsHeldDevicesAnswersThatComeWithinItsDeadline) {
  QuarnPlugin plugin(platform, CountBox);
  Timed("Init", [&] { plugin.VisInit(spectrum); });
  // A falls silent and is held; its request's answer then comes, late, during Quit.
  fake->silentRoots = {"QRN-A"};
  Frame(plugin);
  Frame(plugin);
  fake->silentRoots.clear();
  for (auto& [id, request] : fake->open) {
    if (request.root == "QRN-A")
      request.endsAfterScript = true, request.readableAt = fake->now + 500;
  }
  const int cutBefore = fake->closedCut["QRN-A"];
  Timed("Quit", [&] { plugin.VisQuit(); });
  EXPECT_EQ(fake->closedCut["QRN-A"], cutBefore);
  EXPECT_GE(log.back().elapsedMs, 500);
  EXPECT_TRUE(fake->breaches.empty()) << fake->breaches.front();
}

TEST_F(HeldPlayer, AnEndlessAnswerIsCutAtTheRequestTimeoutAndCompleteAnswersAreStillRead) {
  QuarnPlugin plugin(platform, CountBox);
  Timed("Init", [&] { plugin.VisInit(spectrum); });
  // B keeps sending and spends the frame's budget; C's long answer has all come.
  int64_t bOpenedAt = 0;
  for (auto& [id, request] : fake->open) {
    if (request.root == "QRN-B") request.streams = true, bOpenedAt = request.readableAt - 1;
    if (request.root == "QRN-C") request.script = Script(3, {std::string(512, 'c')});
  }
  const int cEnded = fake->closedComplete["QRN-C"];
  fake->now += 33;
  Timed("Render", [&] { plugin.VisRender(spectrum); });
  EXPECT_LE(log.back().elapsedMs, RequestTimeoutMs + kPiecesPastDeadline + 2 * kSleepStepMs);
  // B's endless answer is cut once it has been open RequestTimeoutMs (and read a few pieces
  // further), and its next request goes out; C's answer is read to its end.
  EXPECT_EQ(fake->closedCut["QRN-B"], 1);
  EXPECT_GE(fake->now - bOpenedAt, RequestTimeoutMs);
  EXPECT_LE(fake->now - bOpenedAt, RequestTimeoutMs + kPiecesPastDeadline + 2 * kSleepStepMs);
  EXPECT_GE(fake->closedComplete["QRN-C"], cEnded + 1);
  EXPECT_EQ(fake->closedCut["QRN-C"], 0);
  // B, held since the cut, gets its odd position's write only once that answer has come.
  EXPECT_EQ(WritesSince(log.size() - 1, "QRN-B"), 1);
  EXPECT_EQ(log.back().writes, 5u);
  fake->now += 33;
  Timed("Render", [&] { plugin.VisRender(spectrum); });
  EXPECT_EQ(log.back().writes, 6u);
  plugin.VisQuit();
  EXPECT_TRUE(fake->breaches.empty()) << fake->breaches.front();
}

TEST_F(HeldPlayer, ARepeatingListOrOneLedInTwoLetterCasesEndsTheWalk) {
  struct {
    const char* what;
    std::vector<Fault> faults;
    bool caseTwin;
    size_t leds;
  } cases[] = {
      {"a, b, a, ...", {{F::GetFunctionsByClass, 3, Kind::ListRepeats, true}}, false, 2},
      {"a, a, ...", {{F::GetFunctionsByClass, 2, Kind::ListRepeats, true}}, false, 1},
      {"an id twice in two cases", {}, true, 6},
  };
  for (const auto& c : cases) {
    Restart();
    if (c.caseTwin)
      fake->functions[3 * 256 + 3] = {"ColorLed", "qrn-c.COLORLED2", 3, "qrn-c", "COLORLED2"};
    LoadAtFirstStart(fault::Wrap(fake::Table(), c.faults));
    QuarnPlugin plugin(platform, CountBox);
    Timed("Init", [&] { EXPECT_EQ(plugin.VisInit(spectrum), 0); });
    ASSERT_NE(plugin.Leds(), nullptr) << c.what;
    EXPECT_EQ(plugin.Leds()->size(), c.leds) << c.what;
    std::vector<const TQColorLed*> leds(plugin.Leds()->begin(), plugin.Leds()->end());
    std::sort(leds.begin(), leds.end());
    EXPECT_EQ(std::adjacent_find(leds.begin(), leds.end()), leds.end())
        << c.what << ": an LED twice";
    plugin.VisQuit();
  }
}

int64_t StoppedSystemClock() { return 5; }

TEST_F(HeldPlayer, ANativeClockThatStopsOrJumpsCannotHoldACallback) {
  struct {
    const char* what;
    Kind kind;
    bool systemClockStops;
    int32_t sleepMs;  // what a native "1 ms" sleep takes
  } cases[] = {
      {"native clock stops", Kind::ClockStops, false, 1},
      {"native clock jumps back", Kind::ClockJumpsBack, false, 1},
      // The system clock ends the wait first: a thousand of these sleeps are 16 s.
      {"native clock stops, coarse sleeps", Kind::ClockStops, false, 16},
      {"both clocks stop", Kind::ClockStops, true, 1},
  };
  for (const auto& c : cases) {
    Restart();
    if (c.systemClockStops) SetSystemClock(StoppedSystemClock);
    fake->sleep = [ms = c.sleepMs](int32_t, char*) { return fake::Get().now += ms, 0; };
    fake->silentRoots = {"QRN-B"};  // something to wait for
    QuarnPlugin plugin(platform, CountBox);
    LoadAtFirstStart(fault::Wrap(fake::Table(), {{F::GetTickCount, 1, c.kind, true}}));
    Session(plugin);
    EXPECT_EQ(OverBound(RequestTimeoutMs + 2 * c.sleepMs), "") << c.what;
    EXPECT_TRUE(fake->breaches.empty()) << c.what;
  }
}

std::string Off(int led) {
  return fake::SetRequest("colorLed" + std::to_string(led), "rgbColor", "0x000000");
}

// Modules that answer every request, only slowly, so that the start's writes do not all fit in
// Init's budget; on Wine's 1 ms sleeps and on sleeps of whole 16 ms ticks, as Windows' default
// timer gives them. Each module receives its whole start, in order, before its first colour,
// and no callback waits past its budget. Beside them a silent module is still held, not
// waited for, and a write that fails is the only one lost.
TEST_F(HeldPlayer, SlowModulesGetTheirWholeStartInOrderBeforeTheirFirstColour) {
  enum class Beside { Nothing, ASilentModuleFirst, AFailingWrite };
  constexpr int64_t kRunMs = 6000;
  for (const int64_t quantumMs : {1, 16}) {
    for (const int64_t latencyMs : {20, 40, 150, 400}) {
      for (const int modules : {1, 2, 8}) {
        for (const int leds : {1, 2}) {
          for (const Beside beside :
               {Beside::Nothing, Beside::ASilentModuleFirst, Beside::AFailingWrite}) {
            const std::string what =
                std::to_string(modules) + " modules of " + std::to_string(leds) + " LEDs at " +
                std::to_string(latencyMs) + " ms, sleeps of " + std::to_string(quantumMs) + " ms" +
                (beside == Beside::ASilentModuleFirst ? ", a silent module first"
                 : beside == Beside::AFailingWrite    ? ", the last module's first off fails"
                                                      : "");
            SCOPED_TRACE(what);
            const int first = beside == Beside::ASilentModuleFirst ? 2 : 1;
            const int last = first + modules - 1;
            Fresh(last, leds);
            fake->answerLatencyMs = latencyMs;
            fake->sleepQuantumMs = quantumMs;
            if (first > 1) fake->silentRoots = {Root(1)};
            if (beside == Beside::AFailingWrite) {
              fake->requestWrite = [root = Root(last), failed = false](const std::string& r,
                                                                       const std::string& text,
                                                                       char* e) mutable {
                if (failed || r != root || text != Off(1)) return 0;
                failed = true;
                std::strcpy(e, "refused");
                return -8;
              };
            }
            QuarnPlugin plugin(platform, CountBox);
            Timed("Init", [&] { plugin.VisInit(spectrum); });
            FramesFor(plugin, kRunMs);
            Timed("Quit", [&] { plugin.VisQuit(); });

            EXPECT_EQ(OverBound(RequestTimeoutMs + 2 * quantumMs), "");
            EXPECT_TRUE(fake->breaches.empty()) << fake->breaches.front();
            for (int d = first; d <= last; ++d) {
              std::vector<std::string> start = fake::StartWrites(leds);
              if (beside == Beside::AFailingWrite && d == last) start.erase(start.begin() + 2);
              const std::vector<std::string> got = WritesTo(Root(d));
              ASSERT_GT(got.size(), start.size()) << Root(d) << " got no colour";
              EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + start.size()), start)
                  << Root(d);
              EXPECT_TRUE(std::all_of(got.begin() + start.size(), got.end(), fake::IsColourWrite))
                  << Root(d);
            }
            if (beside == Beside::ASilentModuleFirst) {
              // Init waited for it once; from then on it costs no wait and gets a request about
              // once a second.
              for (size_t i = 1; i + 1 < log.size(); ++i)
                EXPECT_LT(log[i].elapsedMs, RequestTimeoutMs - 1) << log[i].name << " #" << i;
              const double seconds = static_cast<double>(fake->now - log[1].startMs) / 1000;
              EXPECT_LE(WritesSince(1, Root(1)), seconds + 2);
              // Its request cut at RequestTimeoutMs, what it kept of the start is dropped, and
              // its colours go on.
              const std::vector<std::string> got = WritesTo(Root(1));
              ASSERT_GE(got.size(), 3u);
              EXPECT_EQ(got[0], fake::StartWrites(1)[0]);
              EXPECT_EQ(got[1], fake::StartWrites(1)[1]);
              EXPECT_TRUE(std::all_of(got.begin() + 2, got.end(), fake::IsColourWrite));
            }
          }
        }
      }
    }
  }
}

// Quit drops the start writes still kept, sends none of them and reads every answer that comes;
// the next start sends its own start first, whatever the last one left.
TEST_F(HeldPlayer, QuitDropsTheKeptStartWritesAndTheNextStartSendsItsOwn) {
  Fresh(8);
  fake->answerLatencyMs = 150;
  QuarnPlugin plugin(platform, CountBox);
  Timed("Init", [&] { plugin.VisInit(spectrum); });
  Frame(plugin);
  ASSERT_GT(MostKept(8), 0);
  Timed("Quit", [&] { plugin.VisQuit(); });
  EXPECT_EQ(log.back().writes, 0u);
  EXPECT_LE(log.back().elapsedMs, RequestTimeoutMs);
  EXPECT_EQ(MostKept(8), 0);
  EXPECT_TRUE(fake->open.empty());
  EXPECT_TRUE(fake->closedCut.empty());
  fake->answerLatencyMs = 1;
  const size_t before = fake->writtenTo.size();
  Timed("Init", [&] { plugin.VisInit(spectrum); });
  Frame(plugin);
  plugin.VisQuit();
  for (int d = 1; d <= 8; ++d) {
    std::vector<std::string> got;
    for (size_t i = before; i < fake->writtenTo.size(); ++i) {
      if (fake->writtenTo[i].first == Root(d)) got.push_back(fake->writtenTo[i].second);
    }
    const std::vector<std::string> start = fake::StartWrites(2);
    ASSERT_EQ(got.size(), start.size() + 4) << Root(d);  // and two frames' colours
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 6), start) << Root(d);
  }
  EXPECT_TRUE(fake->breaches.empty()) << fake->breaches.front();
}

}  // namespace
}  // namespace quarn
