// The host driving the built DLL with the player's call pattern on a vis thread of its own,
// and the host program's command line and exit status.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "host/figures.h"
#include "host/screenshot.h"
#include "host/vis_runner.h"
#include "host_process.h"
#include "test_paths.h"
#include "win32/frame_pieces.h"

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

// The report keeps the timing texts of the last kKeptTexts frames, and the probe of the first
// frame is taken after that frame, in a run of one frame too.
TEST(HostRun, KeepsTheLastTimingTextsAndProbesTheFirstFrame) {
  for (const int64_t frames : {int64_t{1}, int64_t{RunReport::kKeptTexts + 5}}) {
    SCOPED_TRACE(std::to_string(frames) + " frames");
    RunSettings s;
    s.pluginPath = PluginPath();
    s.maxFrames = frames;
    s.delayMs = 0;
    s.probeResources = true;
    const RunReport r = RunVisualization(s, Constant(255));
    ASSERT_TRUE(r.loaded) << r.error;
    ASSERT_EQ(r.frames, frames);
    EXPECT_EQ(r.timingTexts.size(),
              std::min<size_t>(static_cast<size_t>(frames), RunReport::kKeptTexts));
    std::vector<std::string> moments;
    for (const auto& [when, counts] : r.resources) moments.push_back(when);
    EXPECT_NE(std::find(moments.begin(), moments.end(), "during (first frame)"), moments.end());
  }
}

// A frame costs its Render and the messages it left, taken a turn later: the plain plug-in
// leaves its picture's paint to WM_PAINT, the product paints in Render and leaves nothing. The
// pieces the plug-ins time in their benchmark builds are of the same frames.
TEST(HostRun, AFramesCostHoldsTheMessagesItLeft) {
  for (const char* dll :
       {"plain_vis.dll", "WinAmpQuarnPlugin.dll", "WinAmpQuarnPlugin-pieces.dll"}) {
    SCOPED_TRACE(dll);
    const std::string pieces = TempPath("pieces.txt");
    DeleteFileA(pieces.c_str());
    // The C runtime's own copy of the environment, which getenv reads in the DLLs too.
    ASSERT_EQ(_putenv(("QUARN_FRAME_PIECES=" + pieces).c_str()), 0);
    RunSettings s;
    s.pluginPath = BinDir() + dll;
    s.maxFrames = 20;
    const RunReport r = RunVisualization(s, Constant(200));
    _putenv("QUARN_FRAME_PIECES=");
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
    const std::vector<std::string> lines = ReadLines(pieces);
    DeleteFileA(pieces.c_str());
    if (std::string(dll) == "WinAmpQuarnPlugin.dll") {
      EXPECT_TRUE(lines.empty());  // the product times nothing
    } else {
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_NE(lines[1].find(" frames=18"), std::string::npos) << lines[1];
    }
  }
}

// The pieces a plug-in times and the costs the host sums speak of the same frames: both leave
// out Init's paints, the first frame of a start and the frame still open at Quit.
TEST(FramePieces, CountTheFramesTheHostCounts) {
  const std::string path = TempPath("pieces.txt");
  DeleteFileA(path.c_str());
  // The C runtime's own copy of the environment, which getenv reads.
  ASSERT_EQ(_putenv(("QUARN_FRAME_PIECES=" + path).c_str()), 0);
  FramePieces pieces;
  FrameCosts costs;
  pieces.Add(Piece::kDisplayPaint, 900);  // Init's paint
  // Each start: the bars' and writes' time of its frames, in order.
  const std::vector<std::vector<std::pair<int64_t, int64_t>>> starts = {
      {{5000, 4000}, {100, 30}, {300, 10}, {7000, 7000}}, {{9000, 0}, {200, 20}, {50, 50}}};
  for (const auto& frames : starts) {
    for (const auto& [bars, writes] : frames) {
      pieces.BeginFrame();
      pieces.Add(Piece::kBars, bars);
      pieces.Add(Piece::kWrites, writes);
      costs.Rendered(bars + writes, false);
    }
    costs.Drop();
    pieces.Report("test");
  }
  _putenv("QUARN_FRAME_PIECES=");
  const std::vector<std::string> expected = {
      "test: bars 200 us, conversion 0 us, display paint 0 us, status text 0 us, writes 20 us "
      "(2 frames)",
      "pieces bars_us=200 conversion_us=0 display_paint_us=0 status_text_us=0 writes_us=20 "
      "frames=2",
      "test: bars 200 us, conversion 0 us, display paint 0 us, status text 0 us, writes 20 us "
      "(1 frames)",
      "pieces bars_us=200 conversion_us=0 display_paint_us=0 status_text_us=0 writes_us=20 "
      "frames=1"};
  EXPECT_EQ(ReadLines(path), expected);
  EXPECT_EQ(costs.Costs().Count(), 3);
  EXPECT_EQ(costs.MeanUs(), (130 + 310 + 220) / 3);
  DeleteFileA(path.c_str());
}

// What is not a plug-in of the player's header version is refused before anything of it is
// called: a file that cannot be loaded, or a plug-in whose records may be laid out otherwise.
TEST(HostRun, NotAPluginIsReportedWithoutInit) {
  const struct {
    const char* dll;
    const char* error;
  } cases[] = {
      {"no-such-plugin.dll", "cannot load"},
      {"other_header_vis.dll", "header version 0x200, expected 0x101"},
      {"qapi.dll", "exports no winampVisGetHeader: not a visualization plug-in"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dll);
    RunSettings s;
    s.pluginPath = BinDir() + c.dll;
    const RunReport r = RunVisualization(s, Constant(0));
    EXPECT_FALSE(r.loaded);
    EXPECT_FALSE(r.initCalled);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
}

// Runs the host program and returns its exit status and what it printed.
int RunHost(const std::string& args, std::string& output) {
  HostProcess host(args);
  const int status = host.Wait();
  output = host.Output();
  return status;
}

// A spectrum file plays for the seconds given, as a clip does.
TEST(HostProgram, ASpectrumFilePlaysForTheSecondsGiven) {
  const std::string spectrum = TempPath("flat-spectrum.bin");
  WriteTextFile(spectrum, std::string(1152, '\x40'));
  std::string out;
  ASSERT_EQ(RunHost("--spectrum \"" + spectrum + "\" --seconds 0.5 \"" + PluginPath() + "\"", out),
            0)
      << out;
  DeleteFileA(spectrum.c_str());
  const size_t at = out.find("frames: ");
  ASSERT_NE(at, std::string::npos) << out;
  // Half a second at the module's 33 ms is about 15 frames; the 10 s default would be 300.
  const int frames = std::atoi(out.c_str() + at + 8);
  EXPECT_GE(frames, 1) << out;
  EXPECT_LE(frames, 60) << out;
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

// What the host cannot run it says, and fails the run: a spectrum file of another size, a
// module the plug-in does not have.
TEST(HostProgram, AnInputItCannotUseFailsTheRunAndSaysWhy) {
  const std::string spectrum = TempPath("short-spectrum.bin");
  WriteTextFile(spectrum, std::string(1151, '\x10'));
  const struct {
    std::string args;
    const char* says;
  } cases[] = {
      {"--spectrum \"" + spectrum + "\"",
       "short-spectrum.bin: a spectrum file holds exactly 1152 bytes, not 1151"},
      {"--module 1", "the plug-in has no module 1"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(RunHost(c.args + " --frames 2 \"" + PluginPath() + "\"", out), 1) << c.args;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << ": " << out;
  }
  DeleteFileA(spectrum.c_str());
}

// The figures file holds, by key, the figures the report gives in prose; one left by an earlier
// run is replaced, not added to, so that a script never reads a stale figure.
// A figures file's values by key; the file is deleted.
std::map<std::string, std::string> FiguresIn(const std::string& path) {
  std::map<std::string, std::string> figures;
  for (const std::string& line : ReadLines(path)) {
    const size_t eq = line.find('=');
    EXPECT_NE(eq, std::string::npos) << line;
    if (eq != std::string::npos) figures[line.substr(0, eq)] = line.substr(eq + 1);
  }
  DeleteFileA(path.c_str());
  return figures;
}

// The last late frame is named when a frame came late, and only then (scripts show "-").
void NamesTheLastLateFrameOnlyWhenOneCame(std::map<std::string, std::string> figures) {
  ASSERT_EQ(figures.count("late_periods"), 1u);
  if (figures["late_periods"] == "0") {
    EXPECT_EQ(figures.count("last_late_frame"), 0u);
  } else {
    EXPECT_GE(std::stoi(figures["last_late_frame"]), 1) << figures["late_periods"];
  }
}

TEST(HostProgram, WritesItsFiguresForScripts) {
  const std::string path = TempPath("figures.txt");
  WriteTextFile(path, "stale.figure=1\nframes=999\n");
  std::string out;
  ASSERT_EQ(
      RunHost("--frames 25 --resources --figures \"" + path + "\" \"" + PluginPath() + "\"", out),
      0)
      << out;
  std::map<std::string, std::string> v = FiguresIn(path);
  out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
  EXPECT_EQ(v.count("stale.figure"), 0u);
  // Under Wine the probe of the first frame makes its period late; without the probes, in a
  // run of 10 frames, a frame seldom comes late.
  NamesTheLastLateFrameOnlyWhenOneCame(v);
  std::string quiet;
  ASSERT_EQ(RunHost("--frames 10 --figures \"" + path + "\" \"" + PluginPath() + "\"", quiet), 0)
      << quiet;
  NamesTheLastLateFrameOnlyWhenOneCame(FiguresIn(path));
  EXPECT_EQ(v["frames"], "25");
  EXPECT_EQ(v["render.count"], "24");  // the first Render is reported apart
  // and is in neither part by the timing text.
  EXPECT_EQ(std::stoi(v["render.text_kept.count"]) + std::stoi(v["render.text_changed.count"]), 24)
      << v["render.text_kept.count"] << " + " << v["render.text_changed.count"];
  EXPECT_EQ(v["frame_cost.count"], "23");
  EXPECT_EQ(v["periods"], "24");
  auto says = [&](const std::string& prose) {
    EXPECT_NE(out.find(prose), std::string::npos) << prose << "\n" << out;
  };
  for (const auto& [key, name] : {std::pair<std::string, std::string>{"init", "init"},
                                  {"first_render", "first render"},
                                  {"quit", "quit"}}) {
    EXPECT_EQ(v[key + ".count"], "1") << key;
    says("\n" + name + " time: median " + v[key + ".median_ms"] + " / p95 " + v[key + ".p95_ms"] +
         " / p99 " + v[key + ".p99_ms"] + " / max " + v[key + ".max_ms"] + " ms\n");
  }
  says("\nrender time: median " + v["render.median_ms"] + " / p95 " + v["render.p95_ms"] +
       " / p99 " + v["render.p99_ms"] + " / max " + v["render.max_ms"] + " ms\n");
  says("\nframe cost: median " + v["frame_cost.median_ms"] + " / p95 " + v["frame_cost.p95_ms"] +
       " / p99 " + v["frame_cost.p99_ms"] + " / max " + v["frame_cost.max_ms"] + " ms, mean " +
       v["frame_cost.mean_ms"] + " ms (23 frames)\n");
  says("\nlate frames: " + v["late_periods"] + " of 24 periods");
  says("\nLED update: median " + v["led_update.median_ms"] + " / p95 " + v["led_update.p95_ms"] +
       " / p99 " + v["led_update.p99_ms"] + " / max " + v["led_update.max_ms"] + " ms");
  says("frame rate: median " + v["frame_rate.median_hz"] + " Hz");
  EXPECT_EQ(v["cycles"], "1");
  // What the process holds at each probe, by its moment.
  for (const auto& [key, when] :
       {std::pair<std::string, std::string>{"before_loading", "before loading"},
        {"during_first_frame", "during (first frame)"},
        {"after_unloading", "after unloading"}}) {
    const std::string k = "resources." + key + ".";
    EXPECT_FALSE(v[k + "private_kb"].empty()) << key;
    says("\nresources " + when + ": private " + v[k + "private_kb"] + " KB, working set " +
         v[k + "working_set_kb"] + " KB, heap " + v[k + "heap_kb"] + " KB, GDI objects " +
         v[k + "gdi_objects"]);
    says("windows " + v[k + "windows"] + ", handles " + v[k + "handles"]);
  }

  // A figures file that cannot be written fails the run, and says so.
  const std::string folder = TempPath("no-such-folder");
  EXPECT_EQ(RunHost("--frames 3 --figures \"" + folder + "\\f.txt\" \"" + PluginPath() + "\"", out),
            1)
      << out;
  EXPECT_NE(out.find("the figures could not be written to " + folder), std::string::npos) << out;
}

// Runs the host with its standard output a file it may only read, so that every write to it
// fails; its exit status and what it said on its standard error.
int RunHostWithUnwritableOutput(const std::string& args, std::string& errors) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  const std::string path = TempPath("read-only-output.txt");
  WriteTextFile(path, "");
  HANDLE out = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return -1;
  int status = -1;
  {
    HostProcess host(args, {}, HostPath(), out);
    CloseHandle(out);
    status = host.Wait();
    errors = host.Output();
  }
  DeleteFileA(path.c_str());
  return status;
}

// A report that could not be written is a failed run: a script that reads it must not take
// the run as good.
TEST(HostProgram, AReportThatCannotBeWrittenFailsTheRun) {
  std::string errors;
  EXPECT_EQ(RunHostWithUnwritableOutput("--frames 3 \"" + PluginPath() + "\"", errors), 1)
      << errors;
  EXPECT_NE(errors.find("quarnhost: the report could not be written to the output"),
            std::string::npos)
      << errors;
}

// "between renders" is the host's own time between one Render's end and the next one's start, as
// README says: with a module whose answers take 20 ms, each Render waits for it, and with no
// delay between frames the time between them stays a small part of that.
TEST(HostProgram, BetweenRendersIsTheTimeOutsideRender) {
  const std::string path = TempPath("between.txt");
  std::string out;
  ASSERT_EQ(
      HostProcess::Run("--frames 12 --delay 0 --figures \"" + path + "\" \"" + PluginPath() + "\"",
                       {{"QUARN_STANDIN_DEVICES", DeviceSetPath("slow-20ms.txt")}}, out),
      0)
      << out;
  std::map<std::string, double> v;
  for (const std::string& line : ReadLines(path)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) v[line.substr(0, eq)] = std::atof(line.substr(eq + 1).c_str());
  }
  DeleteFileA(path.c_str());
  ASSERT_EQ(v.count("between_renders.median_ms"), 1u) << out;
  EXPECT_GE(v["render.median_ms"], 5.0) << out;  // each waits for the slow answer
  EXPECT_LT(v["between_renders.median_ms"], v["render.median_ms"] / 2) << out;
}

// --screenshot saves what its help says: the plug-in's window, and the stand-in's window of
// modules beside it when that is shown.
// The stand-in's window goes at the right of the plug-in's, top-aligned, after the gap.
TEST(HostScreenshot, TwoWindowsGoSideBySideWithTheGapBetween) {
  Image left, right;
  left.width = 2;
  left.height = 1;
  left.pixels = {1, 2};
  right.width = 1;
  right.height = 2;
  right.pixels = {3, 4};
  const Image both = SideBySide(left, right, 3, 9);
  ASSERT_EQ(both.width, 6);
  ASSERT_EQ(both.height, 2);
  EXPECT_EQ(both.pixels, (std::vector<uint32_t>{1, 2, 9, 9, 9, 3, 9, 9, 9, 9, 9, 4}));
}

TEST(HostProgram, TheScreenshotHoldsTheWindowsItsHelpNames) {
  std::string help;
  ASSERT_EQ(RunHost("--help", help), 0) << help;
  help.erase(std::remove(help.begin(), help.end(), '\r'), help.end());
  EXPECT_NE(help.find("  --screenshot FILE   save the plug-in's window as PNG after the last "
                      "frame, with the\n                      stand-in's window of modules at its "
                      "right when that is shown\n"),
            std::string::npos)
      << help;
  int widths[2] = {0, 0};
  for (const bool modules : {false, true}) {
    SCOPED_TRACE(modules ? "with the stand-in's window" : "without it");
    const std::string path = TempPath(modules ? "both.png" : "plugin.png");
    std::string out;
    ASSERT_EQ(HostProcess::Run("--frames 3 --screenshot \"" + path + "\" \"" + PluginPath() + "\"",
                               {{"QUARN_STANDIN_WINDOW", modules ? "1" : ""}}, out),
              0)
        << out;
    Image png;
    std::string error;
    ASSERT_TRUE(LoadPng(path, png, error)) << error;
    DeleteFileA(path.c_str());
    widths[modules] = png.width;
  }
  // The stand-in's window is at least as wide as its caption, well over 100 pixels.
  EXPECT_GT(widths[1], widths[0] + 100);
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
