// The plug-in in the host program with a stand-in qapi.dll whose devices misbehave: devices
// that stop answering all at once, answers that never end at the stop, an LED listed twice,
// a native clock that stands still, and device sets the stand-in refuses. Each callback's
// time comes from the host's report; the bounds are far from what a hang would cost, since
// the machine may be slow, but below what these faults cost before they were mended.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "box_closer.h"
#include "device/wait_rules.h"
#include "host/led_timeline.h"
#include "host_process.h"
#include "test_paths.h"
#include "win32/qapi_loader.h"

namespace quarn {
namespace {

// A callback that waited for more than one shared budget would take 2 s or more here.
constexpr double kOneBudgetMs = 1700;
// A request open RequestTimeoutMs, as two clocks read a few milliseconds apart may see it.
constexpr int64_t kTimeoutTicks = RequestTimeoutMs - 20;

class DeviceFaults : public testing::Test {
 protected:
  void SetUp() override {
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    devices = TempPath(name + "-devices.txt");
    trace = TempPath(name + "-trace.txt");
    DeleteFileA(trace.c_str());
  }
  void TearDown() override {
    DeleteFileA(devices.c_str());
    DeleteFileA(trace.c_str());
  }
  int Run(const std::string& deviceSet, const std::string& args) {
    WriteTextFile(devices, deviceSet);
    return RunSetFile(devices, args);
  }
  // With one of the device sets in tests/win/devices.
  int RunSet(const std::string& name, const std::string& args) {
    return RunSetFile(DeviceSetPath(name), args);
  }
  int RunSetFile(const std::string& path, const std::string& args) {
    return HostProcess::Run(args + " \"" + PluginPath() + "\"",
                            {{"QUARN_STANDIN_DEVICES", path}, {"QUARN_STANDIN_TRACE", trace}},
                            output);
  }
  // The largest duration of a callback ("render", "init", "quit") in the host's report.
  double MaxMs(const std::string& callback) const {
    std::smatch m;
    const std::regex line("(?:^|\\n)" + callback +
                          " time: median [0-9.]+ / p95 [0-9.]+ / p99 [0-9.]+ / max ([0-9.]+) ms");
    return std::regex_search(output, m, line) ? std::stod(m[1]) : -1;
  }
  // The frame colours (hslColor writes) each device received, from the stand-in's trace.
  std::map<std::string, int> WritesPerDevice() const {
    std::map<std::string, int> n;
    for (const std::string& l : ReadLines(trace)) {
      std::map<std::string, std::string> f = TraceFields(l);
      if (f["attribute"] == "hslColor") ++n[f["device"]];
    }
    return n;
  }
  // The attribute writes each device received, in order, as "function.attribute=value".
  std::map<std::string, std::vector<std::string>> WritesInOrder() const {
    std::map<std::string, std::vector<std::string>> out;
    for (const std::string& l : ReadLines(trace)) {
      std::map<std::string, std::string> f = TraceFields(l);
      if (!f["attribute"].empty())
        out[f["device"]].push_back(f["function"] + "." + f["attribute"] + "=" + f["value"]);
    }
    return out;
  }
  // The requests the stand-in saw closed before their whole answer was read.
  struct EarlyClose {
    std::string device;
    int64_t openMs, atMs;
  };
  std::vector<EarlyClose> EarlyCloses() const {
    std::vector<EarlyClose> out;
    for (const std::string& l : ReadLines(trace)) {
      std::map<std::string, std::string> f = TraceFields(l);
      if (f["close"] == "early")
        out.push_back({f["device"], std::stoll(f["open_ms"]), std::stoll(f["t"])});
    }
    return out;
  }
  // When the last LED write arrived, on the stand-in's clock.
  int64_t LastWriteMs() const {
    int64_t last = 0;
    for (const std::string& l : ReadLines(trace)) {
      std::map<std::string, std::string> f = TraceFields(l);
      if (f["attribute"] == "hslColor") last = std::stoll(f["t"]);
    }
    return last;
  }
  // Whether the last `leds` LED writes went to `leds` different LEDs: the last frame.
  bool LastFrameWroteEveryLed(size_t leds) const {
    std::vector<std::string> written;
    for (const std::string& l : ReadLines(trace)) {
      std::map<std::string, std::string> f = TraceFields(l);
      if (f["attribute"] == "hslColor") written.push_back(f["device"] + "." + f["function"]);
    }
    if (written.size() < leds) return false;
    std::set<std::string> last(written.end() - static_cast<long>(leds), written.end());
    return last.size() == leds;
  }
  // How long the run took, from the host's report.
  double RunSeconds() const {
    std::smatch m;
    return std::regex_search(output, m, std::regex("frames: [0-9]+ in ([0-9]+) ms"))
               ? std::stod(m[1]) / 1000 + 1  // and the start
               : -1;
  }
  std::string devices, trace, output;
};

TEST_F(DeviceFaults, DevicesThatStopAnsweringAtOnceCostOneBudgetAndAreTriedAboutOnceASecond) {
  ASSERT_EQ(RunSet("two-of-three-silent.txt", "--frames 60 --signal sweep"), 0) << output;
  EXPECT_NE(output.find("frames: 60 in"), std::string::npos) << output;
  EXPECT_GE(MaxMs("init"), 900) << output;  // waited once, for both
  EXPECT_LT(MaxMs("init"), kOneBudgetMs) << output;
  EXPECT_LT(MaxMs("quit"), kOneBudgetMs) << output;
  // Held since the start, they cost the frames no waiting.
  EXPECT_LT(MaxMs("render"), 500) << output;
  // The answering device gets every frame's colours; the silent ones about one a second.
  std::map<std::string, int> writes = WritesPerDevice();
  EXPECT_EQ(writes["QRN-C"], 122);
  const double seconds = RunSeconds();
  for (const char* silent : {"QRN-A", "QRN-B"}) {
    EXPECT_GE(writes[silent], 1) << silent;
    EXPECT_LE(writes[silent], seconds + 2) << silent << "\n" << output;
  }
  for (const EarlyClose& c : EarlyCloses()) EXPECT_GE(c.openMs, kTimeoutTicks) << c.device;
}

TEST_F(DeviceFaults, DevicesThatFallSilentInTheFramesAndAnswerAgainAreWaitedForAgain) {
  ASSERT_EQ(RunSet("silent-two-requests.txt", "--frames 150 --signal sweep"), 0) << output;
  EXPECT_NE(output.find("frames: 150 in"), std::string::npos) << output;
  // The first frame after the start met them: one budget.
  EXPECT_GE(MaxMs("first render"), 900) << output;
  EXPECT_LT(MaxMs("first render"), kOneBudgetMs) << output;
  EXPECT_LT(MaxMs("render"), kOneBudgetMs) << output;
  std::smatch m;
  ASSERT_TRUE(
      std::regex_search(output, m, std::regex("\\nrender time: median ([0-9.]+) / p95 ([0-9.]+)")));
  EXPECT_LT(std::stod(m[2]), 500) << output;  // the other frames: no waiting for them
  EXPECT_EQ(WritesPerDevice()["QRN-C"], 302);
  // Each silent request was closed once it had been open RequestTimeoutMs; the next ones
  // were answered, and the devices got every frame's colours again.
  std::map<std::string, int> cut;
  for (const EarlyClose& c : EarlyCloses()) {
    ++cut[c.device];
    EXPECT_GE(c.openMs, kTimeoutTicks) << c.device;
  }
  EXPECT_EQ(cut, (std::map<std::string, int>{{"QRN-A", 2}, {"QRN-B", 2}}));
  EXPECT_TRUE(LastFrameWroteEveryLed(6)) << output;
}

// Modules whose answers all take the same time: never cut short but by their own timeout,
// every callback within about one budget, and every LED written again once answers come. Those
// that answer in time get their whole start, in order, before their first colour, also when it
// does not fit in Init's budget; also with sleeps of whole 16 ms ticks, as on Windows' default
// timer, where every wait ends up to a tick later.
TEST_F(DeviceFaults, SlowDevicesAreWaitedForAndNeverCutShort) {
  struct {
    int latencyMs, modules, tickMs = 1;
  } cases[] = {{20, 8},  {40, 2},   {40, 8},   {150, 2},    {150, 8},    {400, 2},
               {400, 8}, {1500, 2}, {1500, 8}, {20, 8, 16}, {150, 8, 16}};
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.modules) + " modules at " +
                             std::to_string(c.latencyMs) + " ms, sleeps of " +
                             std::to_string(c.tickMs) + " ms ticks";
    std::string set = "timer-tick " + std::to_string(c.tickMs) + "\n";
    for (int d = 0; d < c.modules; ++d)
      set += "module QRN-" + std::to_string(d) + " leds=2 latency=" + std::to_string(c.latencyMs) +
             "\n";
    DeleteFileA(trace.c_str());
    ASSERT_EQ(Run(set, "--seconds 4 --signal sweep"), 0) << what << "\n" << output;
    for (const char* callback : {"init", "render", "quit"})
      EXPECT_LT(MaxMs(callback), kOneBudgetMs) << what << ": " << callback << "\n" << output;
    const std::vector<EarlyClose> early = EarlyCloses();
    if (c.latencyMs < RequestTimeoutMs) {
      // Every answer is read to its end, at Quit too.
      EXPECT_TRUE(early.empty()) << what << ": " << early.front().device;
      EXPECT_TRUE(LastFrameWroteEveryLed(2 * c.modules)) << what;
      const std::vector<std::string> start = {
          "colorLed1.rgbColor=0xFF0000", "module.luminosity=2", "colorLed1.rgbColor=0x000000",
          "colorLed2.rgbColor=0xFF0000", "module.luminosity=2", "colorLed2.rgbColor=0x000000"};
      const std::map<std::string, std::vector<std::string>> writes = WritesInOrder();
      ASSERT_EQ(writes.size(), static_cast<size_t>(c.modules)) << what;
      for (const auto& [device, got] : writes) {
        ASSERT_GT(got.size(), start.size()) << what << ": " << device;
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 6), start)
            << what << ": " << device;
        for (size_t i = start.size(); i < got.size(); ++i)
          EXPECT_NE(got[i].find(".hslColor="), std::string::npos) << what << ": " << got[i];
      }
    } else {
      const int64_t lastWrite = LastWriteMs();
      for (const EarlyClose& e : early) {
        // Cut only at its own timeout, or at Quit once its deadline had passed.
        if (e.atMs <= lastWrite) {
          EXPECT_GE(e.openMs, kTimeoutTicks) << what << ": " << e.device;
        }
      }
      if (!early.empty() && early.back().atMs > lastWrite) {
        EXPECT_GE(MaxMs("quit"), 900) << what;
      }
      const double seconds = RunSeconds();
      for (const auto& [device, n] : WritesPerDevice())
        EXPECT_LE(n, seconds + 3) << what << ": " << device;
    }
  }
}

TEST_F(DeviceFaults, AnswersThatNeverEndAtQuitShareOneDeadline) {
  ASSERT_EQ(RunSet("endless-at-quit.txt", "--frames 10"), 0) << output;
  EXPECT_GE(MaxMs("quit"), 900) << output;
  EXPECT_LT(MaxMs("quit"), kOneBudgetMs) << output;
}

TEST_F(DeviceFaults, AnLedListedTwiceOrInTwoLetterCasesIsDrivenOnce) {
  for (const char* option : {"listed-twice", "case-twin"}) {
    DeleteFileA(trace.c_str());
    // The walk ends at the first LED seen again, so the device listed after the repeat is
    // not reached; the one before it is.
    ASSERT_EQ(RunSet(std::string(option) + ".txt", "--frames 2"), 0) << option << "\n" << output;
    EXPECT_NE(output.find("status 0: \"3 ColorLeds found\""), std::string::npos) << option << "\n"
                                                                                 << output;
    EXPECT_EQ(WritesPerDevice(), (std::map<std::string, int>{{"QRN-A", 6}, {"QRN-B", 3}}))
        << option;
  }
}

// A library whose descriptors are places in its device list: the first module goes at the
// refresh that a failed lookup makes, and the two after it move up into its place and the
// second's. Each LED keeps its own band's colour (six LEDs, so the LED at position i shows band
// i), on its own module, frame after frame; with Wine's 1 ms sleeps and with sleeps of whole
// 16 ms ticks, as on Windows' default timer.
TEST_F(DeviceFaults, ModulesThatMoveUpWhenOneGoesKeepTheirOwnColours) {
  for (const char* timer : {"", "timer-tick 16\n"}) {
    const std::string set =
        std::string(timer) +
        "descriptors places\nmodule QRN-A leds=2 disappear-after=1\n"
        "module QRN-B leds=2\nmodule QRN-C leds=2 lookup-fails-once latency=20\n";
    const std::string args = "--seconds 3 --signal sweep";
    DeleteFileA(trace.c_str());
    ASSERT_EQ(Run(set, args), 0) << timer << "\n" << output;
    EXPECT_NE(output.find("status 0: \"6 ColorLeds found\""), std::string::npos) << output;
    for (const char* callback : {"init", "render", "quit"})
      EXPECT_LT(MaxMs(callback), kOneBudgetMs) << callback << "\n" << output;
    // Band hues of six bands: 196, 154, 111, 69, 26, 240.
    const std::map<std::string, std::string> hue = {{"QRN-B.colorLed1", "0x6F"},
                                                    {"QRN-B.colorLed2", "0x45"},
                                                    {"QRN-C.colorLed1", "0x1A"},
                                                    {"QRN-C.colorLed2", "0xF0"}};
    std::map<std::string, int> colours;
    for (const std::string& l : ReadLines(trace)) {
      std::map<std::string, std::string> f = TraceFields(l);
      if (f["attribute"] != "hslColor") continue;
      const std::string led = f["device"] + "." + f["function"];
      ASSERT_EQ(hue.count(led), 1u) << l;
      EXPECT_EQ(f["value"].substr(0, 4), hue.at(led)) << l;
      ++colours[led];
    }
    ASSERT_EQ(colours.size(), 4u) << timer;
    for (const auto& [led, n] : colours) EXPECT_GE(n, 20) << led;
    EXPECT_TRUE(EarlyCloses().empty()) << timer;
  }
}

TEST_F(DeviceFaults, ANativeClockThatStopsCannotHoldACallback) {
  // The clock stops during the greeting, with a device that never answers to wait for.
  ASSERT_EQ(RunSet("clock-stops.txt", "--frames 5"), 0) << output;
  EXPECT_NE(output.find("frames: 5 in"), std::string::npos) << output;
  for (const char* callback : {"init", "render", "quit"})
    EXPECT_LT(MaxMs(callback), kOneBudgetMs) << callback << "\n" << output;
}

TEST_F(DeviceFaults, ADeviceSetTheStandInRefusesIsShownNamingItsLine) {
  struct {
    const char* set;
    const char* error;
  } cases[] = {
      {"module QRN-A hub=qrn-a\n", "line 1: QRN-A cannot sit behind itself"},
      {"hub QRN-H\nmodule qrn-h hub=QRN-H\n",
       "line 2: serial number qrn-h is already used on line 1"},
      {"module QRN-A latency=99999999999\n",
       "line 1: latency takes 0 to 60000 (ms), not '99999999999'"},
      {"module QRN-A\nmodule QRN-B appear-after=99999999999\n",
       "line 2: appear-after takes 0 to 1000000 (device-list refreshes), not '99999999999'"},
  };
  for (const auto& c : cases) {
    BoxCloser closer;
    EXPECT_EQ(Run(c.set, "--frames 1"), 2) << output;
    EXPECT_EQ(closer.Boxes(), 1) << c.set;
    EXPECT_EQ(closer.LastText(), "stand-in: " + devices + ": " + c.error);
  }
}

TEST(StandInDll, ANulInsideAValueIsNotANumber) {
  QApiTable t;
  std::string error;
  ASSERT_TRUE(LoadNativeLibrary(BinDir(), "qapi.dll", t, error)) << error;
  char e[kErrorAreaSize] = "";
  ASSERT_EQ(t.RegisterHub("usb", e), 0) << e;
  for (const char* value : {"%00", "0x%00", "1%00"}) {
    const std::string request =
        std::string("GET /api/colorLed1/rgbColor?rgbColor=") + value + " HTTP/1.1\r\n\r\n";
    QRequestHandle h;
    ASSERT_EQ(t.RequestOpen(&h, "QRNCOLR1-0000A", e), 0) << e;
    ASSERT_GE(t.RequestWrite(&h, request.data(), static_cast<int32_t>(request.size()), e), 0) << e;
    std::string answer;
    char piece[512];
    for (int i = 0; i < 1000 && t.RequestEOF(&h, e) == 0; ++i) {
      const int32_t n = t.RequestReadNonBlock(&h, piece, sizeof piece, e);
      if (n > 0) answer.append(piece, static_cast<size_t>(n));
      if (n == 0) Sleep(1);
    }
    t.RequestClose(&h, nullptr);
    EXPECT_EQ(answer.compare(0, 24, "HTTP/1.1 400 Bad Request"), 0) << value << ": " << answer;
  }
  t.FreeAPI();
}

}  // namespace
}  // namespace quarn
