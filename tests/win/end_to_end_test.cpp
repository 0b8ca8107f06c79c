// The whole plug-in with the stand-in qapi.dll: the host program, the DLL and the
// simulated modules, checked through the stand-in's request trace and the host's report.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "box_closer.h"
#include "host/led_timeline.h"
#include "host/plugin_library.h"
#include "host/vis_runner.h"
#include "host_process.h"
#include "test_paths.h"
#include "visualizer/bands.h"

namespace quarn {
namespace {

// Six LEDs, at positions 0 to 5 in the order listed: two, one, then three behind the hub. The hub
// adds no LED of its own, but writes to QRN-BEHIND1 carry it as their root.
const char kTwoDirectOneBehindAHub[] =
    "module QRN-DIRECT1 leds=2\n"
    "module QRN-DIRECT2 leds=1\n"
    "hub QRN-HUB1\n"
    "module QRN-BEHIND1 hub=QRN-HUB1 leds=3\n";

// One write as the stand-in saw it.
struct Write {
  // root is the serial number the request went through: the hub's for a module behind a hub,
  // otherwise the device's own. Values stay text, as the trace spells them.
  std::string root, device, function, attribute, value, status;
};

// Keeps the order of the trace, which the tests rely on when they index the result. A field that a
// line lacks reads as an empty string through the map's operator[].
std::vector<Write> Writes(const std::string& tracePath) {
  std::vector<Write> writes;
  for (const std::string& line : ReadLines(tracePath)) {
    std::map<std::string, std::string> f = TraceFields(line);
    if (f["root"].empty()) continue;  // a path query, an early close or the release
    writes.push_back(
        {f["root"], f["device"], f["function"], f["attribute"], f["value"], f["status"]});
  }
  return writes;
}

// How often the library asked for each device's path (two native calls make one query).
std::map<std::string, int> PathCalls(const std::string& tracePath) {
  std::map<std::string, int> calls;
  for (const std::string& line : ReadLines(tracePath)) {
    const size_t at = line.find(" query=path device=");
    if (at == std::string::npos) continue;
    const size_t from = at + std::strlen(" query=path device=");
    // Takes the serial up to the next space. If none follows, npos - from is still larger than
    // what is left, so substr takes the rest of the line.
    ++calls[line.substr(from, line.find(' ', from) - from)];
  }
  return calls;
}

// Channel 0 rises from 0 to 234 and channel 1 falls from 200 to 5, so both stay within a byte and
// differ in each of the 40 bins set here. The remaining bins are zero, as the array is static. It
// is refilled with the same values on each call, so a caller that changed it would not affect the
// next one.
SpectrumData& KnownSpectrum() {
  static SpectrumData s;
  for (int i = 0; i < 40; ++i) {
    s[0][i] = static_cast<uint8_t>(6 * i);
    s[1][i] = static_cast<uint8_t>(200 - 5 * i);
  }
  return s;
}

// Colours are compared as text, so width and case must match the trace: 0xFF becomes "0x0000FF".
std::string Hex(uint32_t v) {
  char t[16];
  std::snprintf(t, sizeof t, "0x%06X", static_cast<unsigned>(v));
  return t;
}

// Device and trace files are named after the running test, so one test does not read another's
// trace.
class EndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    devices = TempPath(std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
                       "-devices.txt");
    trace = TempPath(std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
                     "-trace.txt");
    spectrum = TempPath("spectrum.bin");
    // Binary mode matters: channel 1 holds a 10 at bin 38, which text mode would write as two
    // bytes, shifting what follows. The temporary stream closes at the end of this statement, so
    // the file is complete before a host reads it.
    std::ofstream(spectrum, std::ios::binary)
        .write(reinterpret_cast<const char*>(KnownSpectrum()), sizeof(SpectrumData));
    // Tests count the lines of the trace, so one left by an earlier run must be gone.
    DeleteFileA(trace.c_str());
  }
  void TearDown() override {
    DeleteFileA(devices.c_str());
    DeleteFileA(trace.c_str());
    DeleteFileA(spectrum.c_str());
  }
  // Runs the host on the known spectrum with the device set; returns its exit status.
  int Run(const std::string& deviceSet, const std::string& args, std::string& output) {
    WriteTextFile(devices, deviceSet);
    return HostProcess::Run(args + " \"" + PluginPath() + "\"",
                            {{"QUARN_STANDIN_DEVICES", devices}, {"QUARN_STANDIN_TRACE", trace}},
                            output);
  }
  std::string devices, trace, spectrum;
};

TEST_F(EndToEnd, DiscoveryGreetsEveryLedInOrderThenFramesFollowTheBands) {
  std::string out;
  ASSERT_EQ(Run(kTwoDirectOneBehindAHub, "--spectrum \"" + spectrum + "\" --frames 2", out), 0)
      << out;
  EXPECT_NE(out.find("status 0: \"6 ColorLeds found\""), std::string::npos) << out;
  const std::vector<Write> w = Writes(trace);
  const std::vector<std::pair<std::string, std::string>> leds = {
      {"QRN-DIRECT1", "colorLed1"}, {"QRN-DIRECT1", "colorLed2"}, {"QRN-DIRECT2", "colorLed1"},
      {"QRN-BEHIND1", "colorLed1"}, {"QRN-BEHIND1", "colorLed2"}, {"QRN-BEHIND1", "colorLed3"}};
  // 18 greeting writes, three for each LED, then 18 frame writes: three frames of six LEDs.
  ASSERT_EQ(w.size(), 3 * leds.size() + 3 * leds.size()) << out;
  for (size_t k = 0; k < leds.size(); ++k) {
    const auto& [device, function] = leds[k];
    const std::string root = device == "QRN-BEHIND1" ? "QRN-HUB1" : device;
    // LED k's greeting is at 3k to 3k + 2: red, the module's luminosity, then black. For k = 4,
    // colorLed2 of QRN-BEHIND1, that is writes 12 to 14. The luminosity is written again for each
    // LED, even on the same module.
    const Write* g = &w[3 * k];
    EXPECT_EQ(g[0].device + g[0].function + g[0].attribute + g[0].value,
              device + function + "rgbColor0xFF0000");
    EXPECT_EQ(g[1].device + g[1].function + g[1].attribute + g[1].value,
              device + "moduleluminosity2");
    EXPECT_EQ(g[2].device + g[2].function + g[2].attribute + g[2].value,
              device + function + "rgbColor0x000000");
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(g[i].root, root);
      EXPECT_EQ(g[i].status, "200");
    }
  }
  // Each device's path was asked for once, with its two native calls.
  EXPECT_EQ(PathCalls(trace), (std::map<std::string, int>{
                                  {"QRN-BEHIND1", 2}, {"QRN-DIRECT1", 2}, {"QRN-DIRECT2", 2}}));
  // Three frames (the first one and two renders): even positions, then odd ones. The host
  // fills the spectrum only before each render, so the first frame sees silence.
  static const SpectrumData silence = {};
  const size_t order[] = {0, 2, 4, 1, 3, 5};
  for (size_t frame = 0; frame < 3; ++frame) {
    for (size_t j = 0; j < 6; ++j) {
      // The 18 greetings come first. For frame 1 and j = 3 this is write 27, which must go to
      // position 1, colorLed2 of QRN-DIRECT1.
      const Write& x = w[18 + 6 * frame + j];
      const size_t p = order[j];
      EXPECT_EQ(x.device + "." + x.function, leds[p].first + "." + leds[p].second)
          << frame << "/" << j;
      EXPECT_EQ(x.attribute, "hslColor");
      EXPECT_EQ(x.value,
                Hex(BandColour(frame ? KnownSpectrum() : silence, static_cast<int32_t>(p), 6)))
          << p;
    }
  }
}

TEST_F(EndToEnd, LedCountTextAndFrameColoursForEachListLength) {
  // One case for each wording of the status text, with two for the plain count.
  struct {
    int leds;
    const char* text;
  } cases[] = {{0, "No ColorLed found, connect a Quarn-Color module..."},
               {1, "Only one ColorLed found"},
               {2, "Only two ColorLeds found, you should buy som more :-)"},
               {4, "4 ColorLeds found"},
               {7, "7 ColorLeds found"}};
  for (const auto& c : cases) {
    DeleteFileA(trace.c_str());
    const std::string set = c.leds ? "module QRN-M1 leds=" + std::to_string(c.leds) + "\n" : "";
    std::string out;
    ASSERT_EQ(Run(set, "--spectrum \"" + spectrum + "\" --frames 1", out), 0) << out;
    EXPECT_NE(out.find(std::string("status 0: \"") + c.text + "\""), std::string::npos) << out;
    const std::vector<Write> w = Writes(trace);
    // Greetings, then two frames: the one drawn at the start and one render. Seven LEDs give 21 +
    // 14 = 35 writes.
    ASSERT_EQ(w.size(), static_cast<size_t>(3 * c.leds + 2 * c.leds)) << c.leds;
    const int32_t n = BandCount(c.leds);
    static const SpectrumData silence = {};
    std::vector<int> order;
    // Even positions, then odd ones: seven LEDs give 0, 2, 4, 6, 1, 3, 5.
    for (int first = 0; first < 2; ++first) {
      for (int i = first; i < c.leds; i += 2) order.push_back(i);
    }
    // Goes through the order twice, once for each frame. Without LEDs the body does not run, so
    // neither remainder below can divide by zero.
    for (size_t j = 0; j < 2 * order.size(); ++j) {
      const Write& x = w[static_cast<size_t>(3 * c.leds) + j];
      const int p = order[j % order.size()];
      EXPECT_EQ(x.function, "colorLed" + std::to_string(p + 1)) << c.leds << " LEDs, write " << j;
      const SpectrumData& seen =
          j < order.size() ? silence : KnownSpectrum();  // first frame: silence
      // p % n starts again at band 0 when there are more LEDs than bands.
      EXPECT_EQ(x.value, Hex(BandColour(seen, p % n, n))) << c.leds << " LEDs, write " << j;
    }
  }
}

// The state file, kept open and rewritten in place, ends with each LED's last colour and each
// module's luminosity as the trace has them.
TEST_F(EndToEnd, TheStateFileEndsWithTheLastWriteOfEveryLed) {
  const std::string state = TempPath("state.txt");
  DeleteFileA(state.c_str());
  WriteTextFile(devices, kTwoDirectOneBehindAHub);
  std::string out;
  // Calls the host directly because the fixture's Run does not pass QUARN_STANDIN_STATE.
  ASSERT_EQ(HostProcess::Run("--signal sweep --frames 5 \"" + PluginPath() + "\"",
                             {{"QUARN_STANDIN_DEVICES", devices},
                              {"QUARN_STANDIN_TRACE", trace},
                              {"QUARN_STANDIN_STATE", state}},
                             out),
            0)
      << out;
  // A later write replaces an earlier one, which leaves the final colour. The map's sorting also
  // gives each module's LEDs in the order expected below.
  std::map<std::string, std::string> last;  // "SERIAL.function" -> its last hslColor
  for (const Write& x : Writes(trace)) {
    if (x.attribute == "hslColor") last[x.device + "." + x.function] = x.value;
  }
  ASSERT_EQ(last.size(), 6u) << out;
  std::vector<std::string> expected = {"QRN-DIRECT1.module luminosity=2  "};
  for (const char* device : {"QRN-DIRECT1", "QRN-DIRECT2", "QRN-HUB1", "QRN-BEHIND1"}) {
    if (std::string(device) != "QRN-DIRECT1") {
      // Luminosities are padded to three characters, "2  " and "50 ", so a line keeps its length
      // when rewritten in place. The greeting sets modules to 2; the hub has no LED to greet and
      // stays at 50.
      expected.push_back(std::string(device) + (std::string(device) == "QRN-HUB1"
                                                    ? ".module luminosity=50 "
                                                    : ".module luminosity=2  "));
    }
    for (const auto& [led, hsl] : last) {
      // The dot is part of the comparison, so a serial number that merely begins with this one
      // does not match.
      if (led.compare(0, std::strlen(device) + 1, std::string(device) + ".") != 0) continue;
      // rgbColor is still the black that ended the greeting, since frames write only hslColor.
      expected.push_back(led + " rgbColor=0x000000 hslColor=" + hsl);
    }
  }
  EXPECT_EQ(ReadLines(state), expected);
  DeleteFileA(state.c_str());
}

TEST_F(EndToEnd, FailedRegistrationShowsOneErrorBoxAndDoesNotStart) {
  WriteTextFile(devices, "register-fails USB access denied by policy\n");
  // Must be running before the host: the message box holds Init until someone answers it, and Wait
  // would hang. Declared first, it is also destroyed after the host.
  BoxCloser closer;
  HostProcess host("--frames 5 \"" + PluginPath() + "\"",
                   {{"QUARN_STANDIN_DEVICES", devices}, {"QUARN_STANDIN_TRACE", trace}});
  EXPECT_EQ(host.Wait(), 2) << host.Output();
  EXPECT_EQ(closer.Boxes(), 1);
  EXPECT_EQ(closer.LastText(), "USB access denied by policy");
  EXPECT_NE(host.Output().find("init: 1"), std::string::npos) << host.Output();
  EXPECT_EQ(host.Output().find("window:"), std::string::npos) << host.Output();
  EXPECT_TRUE(Writes(trace).empty());
}

// A device file that is not there: the stand-in's registration fails with the file's name, in
// the one "Error" box of the start.
TEST_F(EndToEnd, ADeviceFileThatCannotBeReadShowsItsNameAndDoesNotStart) {
  const std::string missing = TempPath("no-such-devices.txt");
  // Makes sure the file really is missing, whatever an earlier run left behind.
  DeleteFileA(missing.c_str());
  BoxCloser closer;
  HostProcess host("--frames 5 \"" + PluginPath() + "\"", {{"QUARN_STANDIN_DEVICES", missing}});
  EXPECT_EQ(host.Wait(), 2) << host.Output();
  EXPECT_EQ(closer.Boxes(), 1);
  EXPECT_EQ(closer.LastText(), "stand-in: cannot read device file " + missing +
                                   ": check that it is there and may be read, then start again");
}

TEST_F(EndToEnd, ADeviceThatNeverAnswersSlowsTheFramesButNeverStopsThem) {
  std::string out;
  // The stuck module is listed first, so its LED has position 0 and its turn in a frame comes
  // before QRN-FINE's.
  ASSERT_EQ(Run("module QRN-STUCK leds=1 never-ends\nmodule QRN-FINE leds=1\n",
                "--signal sweep --frames 4", out),
            0)
      << out;
  EXPECT_NE(out.find("frames: 4 in"), std::string::npos) << out;
  std::vector<std::string> fine;
  for (const Write& x : Writes(trace)) {
    if (x.device == "QRN-FINE" && x.attribute == "hslColor") fine.push_back(x.value);
  }
  ASSERT_EQ(fine.size(), 5u) << out;  // the first frame and four renders
  // The sweep changes from frame to frame, so equal colours would mean that the answering LED was
  // stuck on old data.
  EXPECT_NE(fine.front(), fine.back());
}

TEST_F(EndToEnd, StopAndStartAgainDiscoversAgainWithAFreshWindow) {
  // In this process: the stand-in reads its settings when first loaded, here.
  WriteTextFile(devices, kTwoDirectOneBehindAHub);
  // The C runtime's copy of the environment, which the stand-in reads.
  _putenv_s("QUARN_STANDIN_DEVICES", devices.c_str());
  _putenv_s("QUARN_STANDIN_TRACE", trace.c_str());
  PluginLibrary library;
  std::string error;
  ASSERT_TRUE(library.Load(PluginPath(), nullptr, error)) << error;
  VisModule* m = library.Modules()[0];
  // Filled before Init, so here even the first frame, which Init draws, sees this spectrum.
  std::memcpy(m->spectrumData, KnownSpectrum(), sizeof(SpectrumData));
  ASSERT_EQ(m->Init(m), 0);
  HWND first = FindWindowA("TVisuWindow", nullptr);
  ASSERT_NE(first, nullptr);
  for (int i = 0; i < 3; ++i) m->Render(m);
  m->Quit(m);
  EXPECT_FALSE(IsWindow(first));
  const size_t afterFirstRun = Writes(trace).size();
  // 18 greetings, then four frames of six LEDs: Init's own and the three renders, 42 writes in
  // all.
  EXPECT_EQ(afterFirstRun, 18u + 4 * 6);

  ASSERT_EQ(m->Init(m), 0);
  HWND second = FindWindowA("TVisuWindow", nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(FindThreadWindow(GetCurrentThreadId()).statusTexts.at(0), "6 ColorLeds found");
  const std::vector<Write> w = Writes(trace);
  // The trace goes on across the restart: 42 + 18 greetings + 6 for the new first frame = 66. The
  // second run therefore begins at index afterFirstRun.
  ASSERT_EQ(w.size(), afterFirstRun + 18 + 6);
  EXPECT_EQ(w[afterFirstRun].value, "0xFF0000");  // greeted again
  EXPECT_EQ(w[afterFirstRun + 1].attribute, "luminosity");
  m->Quit(m);
  _putenv_s("QUARN_STANDIN_DEVICES", "");
  _putenv_s("QUARN_STANDIN_TRACE", "");
}

}  // namespace
}  // namespace quarn
