// The two programs that make the demo's and the benchmark's pictures, run as scripts run them:
// ledtimeline (a stand-in trace to every LED's colour over time) and ledplot (a table of LED
// update times to a plot). Each picture is read back from its PNG.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/led_timeline.h"
#include "host/screenshot.h"
#include "host_process.h"
#include "test_paths.h"
#include "visualizer/hsl_to_rgb.h"
#include "visualizer/raster.h"

namespace quarn {
namespace {

int RunProgram(const std::string& program, const std::string& args, std::string& output) {
  return HostProcess::Run(args, {}, output, 60000, BinDir() + program);
}

// Only --help exits 0; a wrong count of arguments exits 64 with the usage, a file that cannot
// be read, or a picture that cannot be written, exits 1 and says which.
TEST(PicturePrograms, OnlyHelpIsASuccessWithoutAPicture) {
  const std::string input = TempPath("picture-input.txt");
  WriteTextFile(input,
                "t=0 root=A device=A function=colorLed1 attribute=hslColor value=0x00FF7F "
                "status=200\n20 2 1.5\n");
  const std::string unwritable =
      "\"" + input + "\" \"" + TempPath("no-such-folder\\out.png") + "\"";
  for (const char* program : {"ledtimeline.exe", "ledplot.exe"}) {
    SCOPED_TRACE(program);
    const struct {
      const char* args;
      int status;
      const char* says;
    } cases[] = {
        {"--help", 0, "Usage: "},
        {"", 64, "Usage: "},
        {"onlyone", 64, "Usage: "},
        {"a.txt b.png c", 64, "Usage: "},
        {"no-such-file.txt out.png", 1, "cannot read no-such-file.txt"},
        {unwritable.c_str(), 1, "no-such-folder\\out.png for writing"},
    };
    for (const auto& c : cases) {
      std::string output;
      EXPECT_EQ(RunProgram(program, c.args, output), c.status) << c.args << ": " << output;
      EXPECT_NE(output.find(c.says), std::string::npos) << c.args << ": " << output;
    }
  }
}

// A row per LED, in the order of their first writes, each in the colours of its writes from
// when each came; the names and seconds written over the margins in light text.
TEST(PicturePrograms, TheTimelineShowsEveryLedsColoursWhenTheyCame) {
  const std::vector<std::string> trace = {
      "t=0 root=A device=A function=colorLed1 attribute=hslColor value=0x00FF7F status=200",
      "t=0 root=B device=B function=colorLed1 attribute=hslColor value=0xAAFF7F status=200",
      "t=1500 root=A device=A function=colorLed1 attribute=hslColor value=0x55FF7F status=200",
      "t=2000 root=A device=A function=colorLed1 attribute=hslColor value=0x2AFF7F status=400",
      "t=3000 root=B device=B function=colorLed1 attribute=hslColor value=0xAAFF7F status=200",
  };
  const std::string traceFile = TempPath("timeline-trace.txt"), png = TempPath("timeline.png");
  std::string text;
  for (const std::string& line : trace) text += line + "\n";
  WriteTextFile(traceFile, text);
  std::string output;
  ASSERT_EQ(RunProgram("ledtimeline.exe", "\"" + traceFile + "\" \"" + png + "\"", output), 0)
      << output;
  EXPECT_NE(output.find("2 LEDs, 2 frames, 4 s"), std::string::npos) << output;
  Image picture;
  std::string error;
  ASSERT_TRUE(LoadPng(png, picture, error)) << error;
  const TimelineLayout layout;
  const TimelinePicture drawn = RenderLedTimeline(ParseLedTrace(trace), layout);
  ASSERT_EQ(picture.width, drawn.image.width);
  ASSERT_EQ(picture.height, drawn.image.height);
  const auto rgb = [](uint32_t hsl) { return ScreenColourToRgb(HslToRgb(hsl)); };
  const int left = layout.labelWidth, right = picture.width - 1;
  const int a = drawn.rowTops[0] + layout.rowHeight / 2,
            b = drawn.rowTops[1] + layout.rowHeight / 2;
  // A: red for its first 1.5 s, then green to the end (the refused write changes nothing).
  EXPECT_EQ(picture.At(left, a), rgb(0x00FF7F));
  EXPECT_EQ(picture.At(left + layout.pxPerSecond * 3 / 2 - 1, a), rgb(0x00FF7F));
  EXPECT_EQ(picture.At(left + layout.pxPerSecond * 3 / 2 + 1, a), rgb(0x55FF7F));
  EXPECT_EQ(picture.At(left + layout.pxPerSecond * 5 / 2, a), rgb(0x55FF7F));
  EXPECT_EQ(picture.At(left + layout.pxPerSecond * 3 - 1, b), rgb(0xAAFF7F));  // B, blue
  EXPECT_EQ(picture.At(right, a), drawn.image.At(right, a));
  // Each name and each second is written in its margin: light text where the renderer left
  // the dark background.
  const auto lightIn = [&](int x0, int y0, int x1, int y1) {
    int light = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x)
        light += (picture.At(x, y) & 0xFF) > 0x90 && drawn.image.At(x, y) == kTimelineBackground;
    }
    return light;
  };
  for (int top : drawn.rowTops) EXPECT_GT(lightIn(4, top, left - 6, top + layout.rowHeight), 0);
  for (const auto& [x, second] : drawn.ticks) {
    EXPECT_GT(lightIn(x - 10, drawn.axisTop + 5, x + 10, picture.height), 0) << second << " s";
  }
  DeleteFileA(traceFile.c_str());
  DeleteFileA(png.c_str());
}

// Each latency's line in its own colour, through its points from fewer to more LEDs, above the
// x axis and right of the y axis: the slower line above the faster one.
TEST(PicturePrograms, ThePlotDrawsALinePerLatency) {
  const std::string table = TempPath("plot.txt"), png = TempPath("plot.png");
  // The 20 ms line's points out of order: 2, 8, then 4 LEDs, its highest.
  WriteTextFile(table, "20 2 1.5\n20 8 2.5\n20 4 5\nnot a line\n150 2 5\n150 8 9\n");
  std::string output;
  ASSERT_EQ(RunProgram("ledplot.exe", "\"" + table + "\" \"" + png + "\"", output), 0) << output;
  EXPECT_NE(output.find("ledplot: 2 lines"), std::string::npos) << output;
  Image picture;
  std::string error;
  ASSERT_TRUE(LoadPng(png, picture, error)) << error;
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 400);
  EXPECT_EQ(picture.At(0, 0), 0xFFFFFFu);  // white paper
  // Where each line's colour lies: its highest and lowest point, leftmost and rightmost.
  struct Extent {
    int left = 640, right = -1, top = 400, bottom = -1, pixels = 0;
  };
  const auto extent = [&](uint32_t colour) {
    Extent e;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < 520; ++x) {  // the plot, not the key at its right
        if (picture.At(x, y) != colour) continue;
        e.left = std::min(e.left, x), e.right = std::max(e.right, x);
        e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
        ++e.pixels;
      }
    }
    return e;
  };
  const Extent fast = extent(0x1E5AC8), slow = extent(0xC8501E);  // 20 ms, 150 ms
  ASSERT_GT(fast.pixels, 50);
  ASSERT_GT(slow.pixels, 50);
  EXPECT_NEAR(fast.left, slow.left, 1);    // both from 2 LEDs
  EXPECT_NEAR(fast.right, slow.right, 1);  // to 8, the most, at the plot's right end
  EXPECT_LT(slow.top, fast.top);           // 9 ms is higher than 5 ms
  EXPECT_LT(slow.bottom, fast.bottom);
  // The line goes from 2 LEDs to 4, then to 8: through the middle of the first stretch, at
  // 3 LEDs and 3.25 ms (the plot is 450 by 330 pixels from (60, 20), up to 8 LEDs and 10 ms).
  const auto shows = [&](int x0, int y0, uint32_t colour) {
    for (int y = y0 - 3; y <= y0 + 3; ++y) {
      for (int x = x0 - 3; x <= x0 + 3; ++x) {
        if (picture.At(x, y) == colour) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(shows(60 + 3 * 450 / 8, 20 + 330 - 325 * 330 / 1000, 0x1E5AC8));
  // Both axes: a black column left of the lines and a black row below them.
  const auto blackRun = [&](int x0, int y0, int dx, int dy) {
    int n = 0;
    for (int x = x0, y = y0; x >= 0 && y >= 0 && x < 640 && y < 400; x += dx, y += dy)
      n += picture.At(x, y) == 0;
    return n;
  };
  int axisX = fast.left - 1;
  while (axisX > 0 && blackRun(axisX, 0, 0, 1) < 200) --axisX;
  EXPECT_GT(axisX, 0);
  int axisY = fast.bottom + 1;
  while (axisY < 399 && blackRun(0, axisY, 1, 0) < 300) ++axisY;
  EXPECT_LT(axisY, 399);
  DeleteFileA(table.c_str());
  DeleteFileA(png.c_str());
}

}  // namespace
}  // namespace quarn
