// The visualizer window that the built DLL opens: its frame, controls and texts, its
// lifecycle over many frames and restarts, and the bar graph as it appears on screen.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "host/screenshot.h"
#include "host/vis_runner.h"
#include "loaded_plugin.h"
#include "test_paths.h"
#include "visualizer/hsl_to_rgb.h"
#include "visualizer/raster.h"

namespace quarn {
namespace {

void PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

HWND VisWindow() { return FindWindowA("TVisuWindow", "Quarnwick plug-in for WinAmp"); }

// What a window shows now, read from its DC without asking it to repaint first.
Image ShownPixels(HWND window) {
  RECT r;
  GetClientRect(window, &r);
  Image image;
  image.width = r.right;
  image.height = r.bottom;
  HDC source = GetDC(window);
  HDC memory = CreateCompatibleDC(source);
  uint32_t* bits = nullptr;
  HBITMAP bitmap = CreatePictureBitmap(memory, image.width, image.height, &bits);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, image.width, image.height, source, 0, 0, SRCCOPY);
  GdiFlush();
  image.pixels.assign(bits, bits + static_cast<size_t>(image.width) * image.height);
  for (uint32_t& px : image.pixels) px &= 0xFFFFFF;
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, source);
  return image;
}

class VisuWindowTest : public LoadedPluginTest {
 protected:
  void SetUp() override {
    LoadedPluginTest::SetUp();
    std::memset(m->spectrumData, 0, sizeof m->spectrumData);
  }
  void TearDown() override {
    if (m && VisWindow()) m->Quit(m);
  }
  // Band b at level 20 * (b + 1): its peak 80 * (b + 1) split over both channels, above a
  // louder left-only bin.
  void KnownSpectrum() {
    const int first[] = {0, 4, 9, 14, 22, 30};
    for (int b = 0; b < 6; ++b) {
      m->spectrumData[0][first[b] + 2] = static_cast<unsigned char>(40 * (b + 1));
      m->spectrumData[1][first[b] + 2] = static_cast<unsigned char>(40 * (b + 1));
      m->spectrumData[0][first[b]] =
          static_cast<unsigned char>(70 * (b + 1) > 255 ? 255 : 70 * (b + 1));
    }
  }
};

TEST_F(VisuWindowTest, WindowFrameAndControlsAsDesigned) {
  ASSERT_EQ(m->Init(m), 0);
  HWND w = VisWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(GetParent(w), nullptr);
  EXPECT_EQ(GetWindow(w, GW_OWNER), nullptr);
  EXPECT_EQ(GetWindowThreadProcessId(w, nullptr), GetCurrentThreadId());

  const LONG style = GetWindowLongA(w, GWL_STYLE), ex = GetWindowLongA(w, GWL_EXSTYLE);
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_EQ(style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
  EXPECT_EQ(ex & WS_EX_DLGMODALFRAME, WS_EX_DLGMODALFRAME);

  RECT frame, client;
  GetWindowRect(w, &frame);
  GetClientRect(w, &client);
  EXPECT_EQ(frame.left, 293);
  EXPECT_EQ(frame.top, 117);
  EXPECT_EQ(client.right, 383);
  EXPECT_EQ(client.bottom, 180);

  // The image: a child whose client area shows the 375 x 150 bitmap at 3, 2.
  HWND display = FindWindowExA(w, nullptr, "QuarnwickDisplay", nullptr);
  ASSERT_NE(display, nullptr);
  RECT d;
  GetClientRect(display, &d);
  POINT origin = {0, 0};
  MapWindowPoints(display, w, &origin, 1);
  EXPECT_EQ(origin.x, 3);
  EXPECT_EQ(origin.y, 2);
  EXPECT_EQ(d.right, 375);
  EXPECT_EQ(d.bottom, 150);

  HWND bar = FindWindowExA(w, nullptr, STATUSCLASSNAMEA, nullptr);
  ASSERT_NE(bar, nullptr);
  int edges[4] = {};
  ASSERT_EQ(SendMessageA(bar, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges)), 2);
  EXPECT_EQ(edges[0], 275);
  RECT bar1;
  SendMessageA(bar, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&bar1));
  EXPECT_GE(bar1.right - bar1.left, 50);  // the last panel reaches the right edge
  RECT barRect;
  GetWindowRect(bar, &barRect);
  MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&barRect), 2);
  EXPECT_EQ(barRect.top, 155);
  EXPECT_EQ(barRect.bottom, 180);
  EXPECT_EQ(barRect.right - barRect.left, 383);
}

TEST_F(VisuWindowTest, StatusTextsReadThroughTheStatusBar) {
  ASSERT_EQ(m->Init(m), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(m->Render(m), 0);
    Sleep(5);
  }
  const WindowSeen seen = FindThreadWindow(GetCurrentThreadId());
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.caption, "Quarnwick plug-in for WinAmp");
  ASSERT_EQ(seen.statusParts, 2);
  EXPECT_EQ(seen.statusTexts[0], "No ColorLed found, connect a Quarn-Color module...");
  EXPECT_TRUE(std::regex_match(seen.statusTexts[1], std::regex("[0-9]+ms  / [0-9]+Hz")))
      << seen.statusTexts[1];
}

// The window sends a text to the status bar only when it differs from the one shown; each
// new one must still reach it.
TEST_F(VisuWindowTest, TheTimingTextFollowsTheFrameInterval) {
  ASSERT_EQ(m->Init(m), 0);
  ASSERT_EQ(m->Render(m), 0);
  Sleep(300);
  ASSERT_EQ(m->Render(m), 0);
  const std::string slow = FindThreadWindow(GetCurrentThreadId()).statusTexts.at(1);
  EXPECT_TRUE(std::regex_match(slow, std::regex("[0-9]+ms  / [0-3]Hz"))) << slow;
  ASSERT_EQ(m->Render(m), 0);
  const std::string quick = FindThreadWindow(GetCurrentThreadId()).statusTexts.at(1);
  EXPECT_NE(quick, slow);
  EXPECT_EQ(FindThreadWindow(GetCurrentThreadId()).statusTexts.at(0),
            "No ColorLed found, connect a Quarn-Color module...");
}

// The timing panel comes back to texts it showed before from pixels kept then; they must be
// what the status bar paints for the text now, whatever happened in between.
class TimingPanelTest : public VisuWindowTest {
 protected:
  void SetUp() override {
    VisuWindowTest::SetUp();
    ASSERT_EQ(m->Init(m), 0);
    ASSERT_EQ(m->Render(m), 0);
    PumpMessages();
    bar = FindWindowExA(VisWindow(), nullptr, STATUSCLASSNAMEA, nullptr);
    ASSERT_NE(bar, nullptr);
  }
  void Show(const char* text) {
    SendMessageA(bar, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>(text));
    UpdateWindow(bar);
  }
  // What the bar shows now is what it paints when all of it is painted afresh.
  void ExpectAsRepainted() {
    const Image shown = ShownPixels(bar);
    EXPECT_EQ(shown.pixels, Repainted().pixels);
  }
  // What the bar paints when all of it is painted afresh.
  Image Repainted() {
    RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return ShownPixels(bar);
  }
  HWND bar = nullptr;
};

TEST_F(TimingPanelTest, ATextShownAgainLooksAsWhenItWasPaintedFresh) {
  Show("1ms  / 30Hz");
  const Image first = ShownPixels(bar);
  Show("2ms  / 29Hz");
  const Image other = ShownPixels(bar);
  ASSERT_NE(first.pixels, other.pixels);
  for (int i = 0; i < 3; ++i) {
    Show("1ms  / 30Hz");
    EXPECT_EQ(ShownPixels(bar).pixels, first.pixels);
    Show("2ms  / 29Hz");
    EXPECT_EQ(ShownPixels(bar).pixels, other.pixels);
  }
  EXPECT_EQ(Repainted().pixels, other.pixels);
}

TEST_F(TimingPanelTest, AfterAnIconOrAnotherPanelTextItLooksAsPaintedFresh) {
  Show("1ms  / 30Hz");
  Show("2ms  / 29Hz");
  SendMessageA(bar, SB_SETICON, 1, reinterpret_cast<LPARAM>(LoadIcon(nullptr, IDI_WARNING)));
  Show("1ms  / 30Hz");
  ExpectAsRepainted();
  SendMessageA(bar, SB_SETICON, 1, 0);
  SendMessageA(bar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>("3 ColorLeds found"));
  Show("2ms  / 29Hz");
  ExpectAsRepainted();
}

// A text the window did not send itself (here in UTF-16) is painted, never mistaken for the
// one it replaced.
TEST_F(TimingPanelTest, ATextFromElsewhereIsNotKeptUnderTheOldOne) {
  Show("1ms  / 30Hz");
  SendMessageW(bar, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(L"9ms  / 99Hz"));
  UpdateWindow(bar);
  Show("2ms  / 29Hz");
  Show("1ms  / 30Hz");
  ExpectAsRepainted();
}

// A paint of more than the panel, as after the window was uncovered, paints all of it.
TEST_F(TimingPanelTest, ABarPaintedWholeIsPaintedWhole) {
  Show("1ms  / 30Hz");
  Show("2ms  / 29Hz");
  Show("1ms  / 30Hz");
  const Image fresh = ShownPixels(bar);
  HDC dc = GetDC(bar);
  RECT all;
  GetClientRect(bar, &all);
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));  // what was lost
  ReleaseDC(bar, dc);
  RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  EXPECT_EQ(ShownPixels(bar).pixels, fresh.pixels);
}

// A panel that another window covers while it paints is not kept: its copy would hold the
// other window's pixels.
TEST_F(TimingPanelTest, ACoveredPanelIsNotKept) {
  RECT part;
  SendMessageA(bar, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part));
  MapWindowPoints(bar, nullptr, reinterpret_cast<POINT*>(&part), 2);
  HWND cover = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "STATIC", "",
                               WS_POPUP | WS_VISIBLE, part.left, part.top, part.right - part.left,
                               part.bottom - part.top, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(cover, nullptr);
  PumpMessages();
  Show("7ms  / 30Hz");
  DestroyWindow(cover);
  PumpMessages();
  Show("2ms  / 29Hz");
  Show("7ms  / 30Hz");
  ExpectAsRepainted();
}

// More texts than the panel keeps, in turn: each still looks as painted fresh.
TEST_F(TimingPanelTest, MoreTextsThanItKeeps) {
  std::vector<Image> fresh;
  const int texts = 11;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < texts; ++i) {
      const std::string text = std::to_string(i) + "ms  / 30Hz";
      Show(text.c_str());
      if (round == 0) {
        fresh.push_back(Repainted());
      } else {
        EXPECT_EQ(ShownPixels(bar).pixels, fresh[i].pixels) << text;
      }
    }
  }
}

TEST_F(VisuWindowTest, ManyFramesThenStopThenStartAgain) {
  ASSERT_EQ(m->Init(m), 0);
  HWND first = VisWindow();
  ASSERT_NE(first, nullptr);
  for (int i = 0; i < 300; ++i) {
    m->spectrumData[0][i % 40] = static_cast<unsigned char>(i);
    ASSERT_EQ(m->Render(m), 0);
    PumpMessages();
  }
  m->Quit(m);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(VisWindow(), nullptr);
  EXPECT_EQ(m->Render(m), 0);
  EXPECT_EQ(VisWindow(), nullptr);

  ASSERT_EQ(m->Init(m), 0);
  HWND second = VisWindow();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(IsWindowVisible(second));
  EXPECT_EQ(FindThreadWindow(GetCurrentThreadId()).statusTexts.at(0),
            "No ColorLed found, connect a Quarn-Color module...");
  EXPECT_EQ(m->Render(m), 0);
  m->Quit(m);
  EXPECT_EQ(VisWindow(), nullptr);
}

// Every pixel of the image in a shot of the window: the known spectrum's bar colours up to
// their levels, black everywhere else.
void ExpectTheKnownBars(const Image& png, int ox, int oy) {
  int barPixels = 0;
  for (int y = 0; y < 150; ++y) {
    for (int x = 0; x < 375; ++x) {
      uint32_t expected = 0;
      const int b = x / 62;
      const int level = 20 * (b + 1);
      if (b < 6 && x >= 15 + 62 * b && x < 15 + 62 * b + 31 && y >= 150 - level) {
        const int hues[] = {196, 154, 111, 69, 26, 240};
        const uint32_t screen = HslToRgb(static_cast<uint32_t>(hues[b]) << 16 | 255u << 8 |
                                         static_cast<uint32_t>(level));
        expected = ScreenColourToRgb(screen);
        ++barPixels;
      }
      ASSERT_EQ(png.At(ox + x, oy + y), expected) << "at " << x << ", " << y;
    }
  }
  EXPECT_EQ(barPixels, 31 * 20 * (1 + 2 + 3 + 4 + 5 + 6));
}

TEST_F(VisuWindowTest, ScreenshotShowsTheBarsOfAKnownSpectrum) {
  KnownSpectrum();
  ASSERT_EQ(m->Init(m), 0);
  ASSERT_EQ(m->Render(m), 0);
  PumpMessages();
  HWND w = VisWindow();
  ASSERT_NE(w, nullptr);

  Image shot;
  POINT client;
  std::string error;
  ASSERT_TRUE(CaptureWindow(w, shot, client, error)) << error;
  const std::string path = TempPath("bars.png");
  ASSERT_TRUE(SavePng(shot, path, error)) << error;
  Image png;
  ASSERT_TRUE(LoadPng(path, png, error)) << error;
  DeleteFileA(path.c_str());
  ASSERT_EQ(png.width, shot.width);
  ASSERT_EQ(png.height, shot.height);
  ExpectTheKnownBars(png, client.x + 3, client.y + 2);
}

// The player renders only when no message waits, so a frame must be on screen when Render
// returns, with nothing left to paint: a pending paint would cost the next frame.
TEST_F(VisuWindowTest, EachFrameIsOnScreenWhenRenderReturns) {
  ASSERT_EQ(m->Init(m), 0);
  ASSERT_EQ(m->Render(m), 0);  // silence: no bar
  PumpMessages();
  HWND w = VisWindow();
  ASSERT_NE(w, nullptr);
  HWND display = FindWindowExA(w, nullptr, "QuarnwickDisplay", nullptr);
  HWND bar = FindWindowExA(w, nullptr, STATUSCLASSNAMEA, nullptr);
  ASSERT_NE(display, nullptr);
  ASSERT_NE(bar, nullptr);
  InvalidateRect(display, nullptr, FALSE);  // as when the window is uncovered

  KnownSpectrum();
  ASSERT_EQ(m->Render(m), 0);
  EXPECT_FALSE(GetUpdateRect(display, nullptr, FALSE));
  EXPECT_FALSE(GetUpdateRect(bar, nullptr, FALSE));
  ExpectTheKnownBars(ShownPixels(display), 0, 0);
}

}  // namespace
}  // namespace quarn
