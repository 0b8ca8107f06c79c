// The host driving the built DLL with the player's call pattern on a vis thread of its own,
// and the host program's command line and exit status.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>

#include "host/screenshot.h"
#include "host/vis_runner.h"
#include "host_process.h"
#include "test_paths.h"

namespace quarn {
namespace {

SpectrumSource Constant(unsigned char value) {
  SpectrumSource s;
  s.fill = [value](int64_t, SpectrumData& out) { std::memset(out, value, sizeof out); };
  s.durationMs = 60000;
  return s;
}

TEST(HostRun, PlayerCallPatternOnAVisThread) {
  RunSettings s;
  s.pluginPath = PluginPath();
  s.maxFrames = 40;
  s.screenshotPath = TempPath("run.png");
  const RunReport r = RunVisualization(s, Constant(255));
  ASSERT_TRUE(r.loaded) << r.error;
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.headerVersion, 0x101);
  ASSERT_EQ(r.modules.size(), 1u);
  EXPECT_EQ(r.modules[0], "Quarnwick Spectrum Analyzer");
  EXPECT_EQ(r.initResult, 0);
  EXPECT_EQ(r.frames, 40);
  EXPECT_FALSE(r.renderAskedToStop);
  EXPECT_EQ(r.window.caption, "Quarnwick plug-in for WinAmp");
  ASSERT_EQ(r.window.statusTexts.size(), 2u);
  EXPECT_EQ(r.window.statusTexts[0], "No ColorLed found, connect a Quarn-Color module...");
  ASSERT_EQ(r.timingTexts.size(), 40u);
  for (const std::string& t : r.timingTexts) {
    EXPECT_TRUE(std::regex_match(t, std::regex("[0-9]+ms (( / [0-9]+Hz)?)"))) << t;
  }
  // The host sleeps the module's 33 ms between frames: about 30 Hz at most (whole-ms ticks).
  const std::string& last = r.timingTexts.back();
  ASSERT_NE(last.find('/'), std::string::npos) << last;
  const int hz = std::stoi(last.substr(last.find('/') + 2));
  EXPECT_GE(hz, 1);
  EXPECT_LE(hz, 31);

  ASSERT_TRUE(r.screenshotSaved);
  Image png;
  std::string error;
  ASSERT_TRUE(LoadPng(s.screenshotPath, png, error)) << error;
  DeleteFileA(s.screenshotPath.c_str());
  // Full scale: band 0's bar is 127 pixels tall in its colour, black above.
  const int x = r.screenshotClientOrigin.x + 3 + 20, top = r.screenshotClientOrigin.y + 2;
  EXPECT_EQ(png.At(x, top + 149), 0x9B00FEu);  // hsl(196, 255, 127): red 155, blue 254
  EXPECT_EQ(png.At(x, top + 150 - 127), 0x9B00FEu);
  EXPECT_EQ(png.At(x, top + 150 - 128), 0u);
}

// A frame costs its Render and the messages it left, taken a turn later: the plain plug-in
// leaves its picture's paint to WM_PAINT, the product paints in Render and leaves nothing.
TEST(HostRun, AFramesCostHoldsTheMessagesItLeft) {
  for (const char* dll : {"plain_vis.dll", "WinAmpQuarnPlugin.dll"}) {
    SCOPED_TRACE(dll);
    RunSettings s;
    s.pluginPath = BinDir() + dll;
    s.maxFrames = 20;
    const RunReport r = RunVisualization(s, Constant(200));
    ASSERT_EQ(r.frames, 20) << r.error;
    // The first frame waits for discovery; the last one's messages may never be taken.
    EXPECT_EQ(r.frameCosts.Costs().Count(), 18);
    EXPECT_EQ(r.frameCosts.CostsTextKept().Count() + r.frameCosts.CostsTextChanged().Count(), 18);
    const std::map<std::string, int64_t> messages = r.frameCosts.MeanMessageUs();
    if (std::string(dll) == "plain_vis.dll") {
      ASSERT_EQ(messages.count("PlainDisplay WM_PAINT"), 1u) << r.frameCosts.MessagesText();
      EXPECT_GT(messages.at("PlainDisplay WM_PAINT"), 0);
      EXPECT_GE(r.frameCosts.MeanUs(), messages.at("PlainDisplay WM_PAINT"));
    } else {
      EXPECT_TRUE(messages.empty()) << r.frameCosts.MessagesText();
    }
  }
}

TEST(HostRun, NotAPluginIsReportedWithoutInit) {
  RunSettings s;
  s.pluginPath = BinDir() + "no-such-plugin.dll";
  const RunReport r = RunVisualization(s, Constant(0));
  EXPECT_FALSE(r.loaded);
  EXPECT_FALSE(r.initCalled);
  EXPECT_NE(r.error.find("cannot load"), std::string::npos) << r.error;
}

// Runs the host program and returns its exit status and what it printed.
int RunHost(const std::string& args, std::string& output) {
  HostProcess host(args);
  const int status = host.Wait();
  output = host.Output();
  return status;
}

TEST(HostProgram, RunsThePluginAndSaysWhatItSaw) {
  std::string out;
  ASSERT_EQ(RunHost("--signal music --frames 25 \"" + PluginPath() + "\"", out), 0) << out;
  EXPECT_NE(out.find("module 0: Quarnwick Spectrum Analyzer"), std::string::npos) << out;
  EXPECT_NE(out.find("init: 0"), std::string::npos) << out;
  EXPECT_NE(out.find("frames: 25 in"), std::string::npos) << out;
  EXPECT_NE(out.find("status 0: \"No ColorLed found, connect a Quarn-Color module...\""),
            std::string::npos)
      << out;
}

TEST(HostProgram, ExitStatusSaysWhatFailed) {
  struct {
    std::string args;
    int status;
    const char* says;
  } cases[] = {
      {"--help", 0, "Usage: quarnhost"},
      {"--frames", 64, "--frames needs a value"},
      {"--wav missing.wav x.dll", 1, "cannot open missing.wav"},
      {"--frames 3 \"" + BinDir() + "no-such-plugin.dll\"", 1, "cannot load"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(RunHost(c.args, out), c.status) << c.args << "\n" << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << "\n" << out;
  }
}

}  // namespace
}  // namespace quarn
