// The visualizer window that the built DLL opens: its frame, controls and texts, its
// lifecycle over many frames and restarts, and the bar graph as it appears on screen.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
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

// What a window shows now, without asking it to repaint first.
Image ShownPixels(HWND window) {
  Image image;
  POINT origin;
  std::string error;
  EXPECT_TRUE(CopyWindowPixels(window, image, origin, error)) << error;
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
  // The display of a started plug-in after one silent frame (no bar), its messages dispatched;
  // null when a step failed.
  HWND StartedDisplay() {
    if (m->Init(m) != 0 || m->Render(m) != 0) return nullptr;
    PumpMessages();
    HWND w = VisWindow();
    return w ? FindWindowExA(w, nullptr, "QuarnwickDisplay", nullptr) : nullptr;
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

// Every SB_SETTEXT the status bars of this thread are sent, as (panel, text).
std::vector<std::pair<int, std::string>>* g_statusTextsSent = nullptr;

LRESULT CALLBACK SeeStatusTexts(int code, WPARAM wParam, LPARAM lParam) {
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && g_statusTextsSent && call->message == SB_SETTEXTA) {
    g_statusTextsSent->emplace_back(static_cast<int>(call->wParam & 0xFF),
                                    reinterpret_cast<const char*>(call->lParam));
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A themed status bar takes milliseconds to repaint a text, so a frame sends a panel its text
// only when the text changed: over many frames, no panel is sent the text it already shows.
TEST_F(VisuWindowTest, AFrameSendsTheStatusBarOnlyTextsThatChanged) {
  std::vector<std::pair<int, std::string>> sent;
  g_statusTextsSent = &sent;
  HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, SeeStatusTexts, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  ASSERT_EQ(m->Init(m), 0);
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(m->Render(m), 0);
    PumpMessages();
  }
  UnhookWindowsHookEx(hook);
  g_statusTextsSent = nullptr;
  std::map<int, std::string> shown;
  int panel0 = 0;
  for (const auto& [panel, text] : sent) {
    if (panel == 0) ++panel0;
    EXPECT_TRUE(!shown.count(panel) || shown[panel] != text) << panel << ": " << text;
    shown[panel] = text;
  }
  EXPECT_EQ(panel0, 1);  // the LED count, which no frame changes here
  EXPECT_EQ(shown[0], "No ColorLed found, connect a Quarn-Color module...");
  EXPECT_GE(sent.size(), 2u);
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
  // A close (Alt+F4) hides it, as a form's close does: it lives on, and the frames still
  // draw in it, until the plug-in stops.
  PostMessageA(first, WM_CLOSE, 0, 0);
  PumpMessages();
  EXPECT_TRUE(IsWindow(first));
  EXPECT_FALSE(IsWindowVisible(first));
  EXPECT_EQ(VisWindow(), first);
  EXPECT_EQ(m->Render(m), 0);
  PumpMessages();
  EXPECT_TRUE(IsWindow(first));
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
  HWND display = StartedDisplay();
  ASSERT_NE(display, nullptr);
  HWND bar = FindWindowExA(VisWindow(), nullptr, STATUSCLASSNAMEA, nullptr);
  ASSERT_NE(bar, nullptr);
  InvalidateRect(display, nullptr, FALSE);  // as when the window is uncovered

  KnownSpectrum();
  ASSERT_EQ(m->Render(m), 0);
  EXPECT_FALSE(GetUpdateRect(display, nullptr, FALSE));
  EXPECT_FALSE(GetUpdateRect(bar, nullptr, FALSE));
  ExpectTheKnownBars(ShownPixels(display), 0, 0);
}

// Frames whose bars change, with nothing invalidated or repainted by the test: each frame's
// painted columns, and only they, reach the screen, every bar at its own place.
TEST_F(VisuWindowTest, OrdinaryFramesAreShownAsTheyArePainted) {
  HWND display = StartedDisplay();
  ASSERT_NE(display, nullptr);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    KnownSpectrum();
    ASSERT_EQ(m->Render(m), 0);
    ExpectTheKnownBars(ShownPixels(display), 0, 0);
    std::memset(m->spectrumData, 0, sizeof m->spectrumData);
    ASSERT_EQ(m->Render(m), 0);
    const Image shown = ShownPixels(display);
    for (int y = 0; y < 150; ++y) {
      for (int x = 0; x < 375; ++x) ASSERT_EQ(shown.At(x, y), 0u) << "at " << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace quarn
