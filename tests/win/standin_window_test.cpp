// The stand-in's window of simulated modules: off unless its settings file or
// QUARN_STANDIN_WINDOW=1 switch it on; open from the hub's registration, showing each LED's
// colour; gone, thread and all, after qapiFreeAPI. Each case loads its own copy of qapi.dll,
// so each starts the stand-in afresh.
#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "host/screenshot.h"
#include "test_paths.h"
#include "win32/qapi_loader.h"

namespace quarn {
namespace {

const char kCaption[] = "Simulated Quarn-Color modules";

int Threads() {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 t = {};
  t.dwSize = sizeof t;
  int n = 0;
  for (BOOL more = Thread32First(snap, &t); more; more = Thread32Next(snap, &t)) {
    n += t.th32OwnerProcessID == GetCurrentProcessId();
  }
  CloseHandle(snap);
  return n;
}

HWND ModulesWindow() {
  HWND w = FindWindowA(nullptr, kCaption);
  return w && IsWindowVisible(w) ? w : nullptr;
}

// A copy of the stand-in in a folder of its own, with a settings file beside it if given.
QApiTable LoadCopy(const std::string& name, const char* settings) {
  const std::string folder = TempPath(name + "\\");
  CreateDirectoryA(folder.c_str(), nullptr);
  CopyFileA((BinDir() + "qapi.dll").c_str(), (folder + "qapi.dll").c_str(), FALSE);
  if (settings) std::ofstream(folder + "qapi-standin.txt") << settings;
  QApiTable t;
  std::string error;
  EXPECT_TRUE(LoadNativeLibrary(folder, "qapi.dll", t, error)) << error;
  return t;
}

// Registers the hub and returns the modules' window it opened (null when either failed).
HWND RegisteredWindow(const QApiTable& t) {
  char e[kErrorAreaSize] = "";
  const int32_t status = t.RegisterHub("usb", e);
  EXPECT_EQ(status, 0) << e;
  return status == 0 ? ModulesWindow() : nullptr;
}

void Write(const QApiTable& t, const char* root, const std::string& request) {
  char e[kErrorAreaSize] = "";
  QRequestHandle h;
  ASSERT_EQ(t.RequestOpen(&h, root, e), 0) << e;
  ASSERT_GE(t.RequestWrite(&h, request.data(), static_cast<int32_t>(request.size()), e), 0) << e;
  t.RequestClose(&h, nullptr);
}

bool ShowsColour(HWND window, uint32_t rgb) {
  for (int i = 0; i < 50; ++i) {
    Image image;
    POINT origin;
    std::string error;
    if (CaptureWindow(window, image, origin, error)) {
      for (uint32_t p : image.pixels) {
        if (p == rgb) return true;
      }
    }
    Sleep(20);
  }
  return false;
}

TEST(StandInWindow, SettingsBesideTheStandInShowTheModulesUntilTheLibraryIsFreed) {
  ASSERT_EQ(std::getenv("QUARN_STANDIN_DEVICES"), nullptr);
  const int threadsBefore = Threads();
  const QApiTable t =
      LoadCopy("window-settings", "window on\nmodule QRN-W1 leds=2\nmodule QRN-W2 leds=1\n");
  ASSERT_TRUE(t.Complete());
  EXPECT_EQ(ModulesWindow(), nullptr);  // not before the hub is registered
  char e[kErrorAreaSize] = "";
  ASSERT_EQ(t.RegisterHub("usb", e), 0) << e;
  HWND window = ModulesWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Threads(), threadsBefore + 1);
  // A write marks the window; it repaints on its own thread, with no message pumped here.
  Write(t, "QRN-W2", "GET /api/colorLed1/rgbColor?rgbColor=0x12E0A4 HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(ShowsColour(window, 0x12E0A4));
  Write(t, "QRN-W1", "GET /api/colorLed2/hslColor?hslColor=0x55FF7F HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(ShowsColour(window, 0x00FE00));  // hsl(85, 255, 127): green
  t.FreeAPI();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(Threads(), threadsBefore);
  // The next registration opens it again.
  ASSERT_EQ(t.RegisterHub("usb", e), 0) << e;
  EXPECT_NE(ModulesWindow(), nullptr);
  t.FreeAPI();
  EXPECT_EQ(ModulesWindow(), nullptr);
}

TEST(StandInWindow, OffWithoutTheSettingAndOnWithTheVariable) {
  const QApiTable quiet = LoadCopy("window-none", "module QRN-Q1\n");
  char e[kErrorAreaSize] = "";
  ASSERT_EQ(quiet.RegisterHub("usb", e), 0) << e;
  Sleep(100);
  EXPECT_EQ(ModulesWindow(), nullptr);
  quiet.FreeAPI();

  _putenv_s("QUARN_STANDIN_WINDOW", "1");
  const QApiTable shown = LoadCopy("window-variable", nullptr);
  ASSERT_EQ(shown.RegisterHub("usb", e), 0) << e;
  EXPECT_NE(ModulesWindow(), nullptr);
  shown.FreeAPI();
  EXPECT_EQ(ModulesWindow(), nullptr);
  _putenv_s("QUARN_STANDIN_WINDOW", "");
}

// The pixels of one colour in a picture: their bounding box, empty (right < left) when none.
RECT Where(const Image& image, uint32_t rgb) {
  RECT r = {image.width, image.height, -1, -1};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.At(x, y) != rgb) continue;
      r.left = std::min<LONG>(r.left, x);
      r.top = std::min<LONG>(r.top, y);
      r.right = std::max<LONG>(r.right, x + 1);
      r.bottom = std::max<LONG>(r.bottom, y + 1);
    }
  }
  return r;
}

// The frame of the panel around a point, as drawn: the first pixel of the frame's colour in
// each direction. Each side is -1 or the picture's size when there is none.
RECT PanelAround(const Image& image, POINT p, uint32_t frame) {
  RECT r = {-1, -1, image.width, image.height};
  for (int x = p.x; x >= 0; --x) {
    if (image.At(x, p.y) == frame) {
      r.left = x;
      break;
    }
  }
  for (int x = p.x; x < image.width; ++x) {
    if (image.At(x, p.y) == frame) {
      r.right = x;
      break;
    }
  }
  for (int y = p.y; y >= 0; --y) {
    if (image.At(p.x, y) == frame) {
      r.top = y;
      break;
    }
  }
  for (int y = p.y; y < image.height; ++y) {
    if (image.At(p.x, y) == frame) {
      r.bottom = y;
      break;
    }
  }
  return r;
}

uint32_t Rgb(COLORREF c) { return GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c); }

// A module of 64 LEDs beside modules of one, and one below it: each disc inside its own
// module's panel, the panel inside the window; the caption whole also with one module.
TEST(StandInWindow, EveryModulesDiscsStayInsideItsOwnPanelAndTheCaptionIsWhole) {
  const QApiTable t = LoadCopy("window-layout",
                               "window on\nmodule QRN-BIG leds=64\nmodule QRN-A leds=1\n"
                               "module QRN-B leds=1\nmodule QRN-C leds=1\nmodule QRN-BELOW\n");
  HWND window = RegisteredWindow(t);
  ASSERT_NE(window, nullptr);
  constexpr uint32_t kLast = 0x12E0A4, kBeside = 0xA41234, kBelow = 0x3456C8;
  const struct {
    const char* module;
    const char* led;
    uint32_t rgb;
  } marks[] = {{"QRN-BIG", "colorLed64", kLast},
               {"QRN-A", "colorLed1", kBeside},
               {"QRN-BELOW", "colorLed2", kBelow}};
  char value[16];
  for (const auto& m : marks) {
    std::snprintf(value, sizeof value, "0x%06X", m.rgb);
    Write(t, m.module,
          std::string("GET /api/") + m.led + "/rgbColor?rgbColor=" + value + " HTTP/1.1\r\n\r\n");
  }
  ASSERT_TRUE(ShowsColour(window, kBelow));
  Image image;
  POINT origin;
  std::string error;
  ASSERT_TRUE(CaptureWindow(window, image, origin, error)) << error;
  const uint32_t frame = Rgb(GetSysColor(COLOR_BTNSHADOW));
  RECT client = {};
  GetClientRect(window, &client);
  OffsetRect(&client, origin.x, origin.y);
  std::map<uint32_t, RECT> panels;
  for (const auto& m : marks) {
    SCOPED_TRACE(m.module);
    const RECT disc = Where(image, m.rgb);
    ASSERT_LT(disc.left, disc.right) << "the disc is not on the window";
    const POINT centre = {(disc.left + disc.right) / 2, (disc.top + disc.bottom) / 2};
    const RECT panel = PanelAround(image, centre, frame);
    EXPECT_GE(panel.left, client.left);
    EXPECT_GE(panel.top, client.top);
    EXPECT_LT(panel.right, client.right);
    EXPECT_LT(panel.bottom, client.bottom);
    EXPECT_GT(disc.left, panel.left);
    EXPECT_GT(disc.top, panel.top);
    EXPECT_LT(disc.right, panel.right + 1);
    EXPECT_LT(disc.bottom, panel.bottom + 1);
    for (const auto& [other, box] : panels) {
      RECT overlap;
      EXPECT_FALSE(IntersectRect(&overlap, &box, &panel)) << "shares a panel with " << other;
    }
    panels[m.rgb] = panel;
  }
  EXPECT_GE(panels[kBelow].top, panels[kLast].bottom);  // the next row starts below the tallest
  t.FreeAPI();

  // One module: the window is wide enough for its whole caption, its icon and its buttons.
  const QApiTable one = LoadCopy("window-one", "window on\nmodule QRN-ONE leds=1\n");
  window = RegisteredWindow(one);
  ASSERT_NE(window, nullptr);
  NONCLIENTMETRICSA metrics = {};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  HFONT font = CreateFontIndirectA(&metrics.lfCaptionFont);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE text = {};
  GetTextExtentPoint32A(dc, kCaption, static_cast<int>(std::strlen(kCaption)), &text);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  RECT outer = {};
  GetWindowRect(window, &outer);
  EXPECT_GE(outer.right - outer.left,
            text.cx + GetSystemMetrics(SM_CXSMICON) + 3 * GetSystemMetrics(SM_CXSIZE));
  one.FreeAPI();
}

// Nine modules of 64 LEDs: the window stays on the screen's work area, its last module's last
// LED shown.
TEST(StandInWindow, ManyModulesOfManyLedsFitTheScreen) {
  std::string set = "window on\n";
  for (int i = 1; i <= 9; ++i) set += "module QRN-BIG-" + std::to_string(i) + " leds=64\n";
  const QApiTable t = LoadCopy("window-many", set.c_str());
  HWND window = RegisteredWindow(t);
  ASSERT_NE(window, nullptr);
  Write(t, "QRN-BIG-9", "GET /api/colorLed64/rgbColor?rgbColor=0x3B8E21 HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(ShowsColour(window, 0x3B8E21));
  RECT work = {}, outer = {};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  GetWindowRect(window, &outer);
  EXPECT_GE(outer.left, work.left);
  EXPECT_GE(outer.top, work.top);
  EXPECT_LE(outer.right, work.right);
  EXPECT_LE(outer.bottom, work.bottom);
  t.FreeAPI();
}

// The screen (Wine's virtual desktop) at another size for a while, as a user's smaller screen.
class ScreenOfSize {
 public:
  ScreenOfSize(int width, int height) {
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    changed_ = ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
  }
  ~ScreenOfSize() {
    if (changed_) ChangeDisplaySettingsA(nullptr, 0);
  }
  ScreenOfSize(const ScreenOfSize&) = delete;
  ScreenOfSize& operator=(const ScreenOfSize&) = delete;

 private:
  bool changed_ = false;
};

// Whether a window of this size can lie anywhere on the work area 8 pixels clear of `other`.
bool RoomBeside(SIZE size, const RECT& work, const RECT& other) {
  for (LONG x = work.left; x + size.cx <= work.right; x += 2) {
    for (LONG y = work.top; y + size.cy <= work.bottom; y += 2) {
      if (x + size.cx + 8 <= other.left || x >= other.right + 8 || y + size.cy + 8 <= other.top ||
          y >= other.bottom + 8)
        return true;
    }
  }
  return false;
}

// On the smallest screen and a common one, with one module to sixteen of up to 64 LEDs: the
// window lies wholly on the work area, scrolls to every panel where they do not all fit, can be
// resized and maximised, and keeps clear of the plug-in's window where the screen has room for
// both.
TEST(StandInWindow, LiesOnTheScreenScrollsToEveryPanelAndKeepsClearOfThePlugIn) {
  const SIZE screens[] = {{1024, 768}, {800, 600}};
  const int moduleCounts[] = {1, 3, 9, 16};
  const int ledCounts[] = {0, 6, 64};
  const uint32_t frame = Rgb(GetSysColor(COLOR_BTNSHADOW));
  for (const SIZE& screen : screens) {
    ScreenOfSize resized(screen.cx, screen.cy);
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), screen.cx);
    ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), screen.cy);
    // The work area, on the screen as it is now (the system's may lag behind a change of size).
    RECT work = {}, all = {0, 0, screen.cx, screen.cy};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    IntersectRect(&work, &work, &all);
    // A window where the plug-in's opens, by its caption, as the stand-in looks for it.
    RECT plugin = {293, 117, 293 + 383, 117 + 180};
    AdjustWindowRectEx(&plugin, WS_POPUP | WS_CAPTION, FALSE, WS_EX_DLGMODALFRAME);
    HWND stand = CreateWindowExA(WS_EX_DLGMODALFRAME, "STATIC", "Quarnwick plug-in for WinAmp",
                                 WS_POPUP | WS_CAPTION | WS_VISIBLE, plugin.left, plugin.top,
                                 plugin.right - plugin.left, plugin.bottom - plugin.top, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(stand, nullptr);
    GetWindowRect(stand, &plugin);
    for (const int modules : moduleCounts) {
      for (const int leds : ledCounts) {
        const std::string name = "screen-" + std::to_string(screen.cx) + "-" +
                                 std::to_string(modules) + "-" + std::to_string(leds);
        SCOPED_TRACE(name);
        std::string set = "window on\n";
        for (int i = 1; i <= modules; ++i)
          set += "module QRN-S" + std::to_string(i) + " leds=" + std::to_string(leds) + "\n";
        const QApiTable t = LoadCopy(name, set.c_str());
        HWND window = RegisteredWindow(t);
        ASSERT_NE(window, nullptr);
        const std::string last = "QRN-S" + std::to_string(modules);
        if (leds > 0) {
          Write(t, last.c_str(),
                "GET /api/colorLed" + std::to_string(leds) +
                    "/rgbColor?rgbColor=0x3B8E21 HTTP/1.1\r\n\r\n");
        }
        RECT outer = {}, overlap = {};
        GetWindowRect(window, &outer);
        const SIZE size = {outer.right - outer.left, outer.bottom - outer.top};
        const bool room = RoomBeside(size, work, plugin);
        // It moves clear of the plug-in's window at its next tick once that shows.
        for (int i = 0; i < 50 && room && IntersectRect(&overlap, &outer, &plugin); ++i) {
          Sleep(20);
          GetWindowRect(window, &outer);
        }
        EXPECT_GE(outer.left, work.left);
        EXPECT_GE(outer.top, work.top);
        EXPECT_LE(outer.right, work.right);
        EXPECT_LE(outer.bottom, work.bottom);
        if (room) {
          EXPECT_FALSE(IntersectRect(&overlap, &outer, &plugin));
        }
        const LONG style = GetWindowLongA(window, GWL_STYLE);
        EXPECT_TRUE(style & WS_THICKFRAME);
        EXPECT_TRUE(style & WS_MAXIMIZEBOX);
        // Scrolled to its start and to its end, the panels in view begin and end inside the
        // client area: none is cut where the window ends.
        for (const bool end : {false, true}) {
          SCOPED_TRACE(end ? "scrolled to the end" : "at the start");
          SendMessageA(window, WM_HSCROLL, end ? SB_RIGHT : SB_LEFT, 0);
          SendMessageA(window, WM_VSCROLL, end ? SB_BOTTOM : SB_TOP, 0);
          if (end && leds > 0) {
            ASSERT_TRUE(ShowsColour(window, 0x3B8E21));
          }
          Sleep(40);  // a repaint
          Image image;
          POINT origin;
          std::string error;
          ASSERT_TRUE(CaptureWindow(window, image, origin, error)) << error;
          RECT client = {};
          GetClientRect(window, &client);
          OffsetRect(&client, origin.x, origin.y);
          // The frames of the panels, within the client area.
          RECT frames = {client.right, client.bottom, -1, -1};
          for (LONG y = client.top; y < client.bottom; ++y) {
            for (LONG x = client.left; x < client.right; ++x) {
              if (image.At(x, y) != frame) continue;
              frames.left = std::min(frames.left, x);
              frames.top = std::min(frames.top, y);
              frames.right = std::max(frames.right, x + 1);
              frames.bottom = std::max(frames.bottom, y + 1);
            }
          }
          ASSERT_LT(frames.left, frames.right) << "no panel in view";
          if (end) {
            EXPECT_LT(frames.right, client.right);
            EXPECT_LT(frames.bottom, client.bottom);
          } else {
            EXPECT_GT(frames.left, client.left);
            EXPECT_GT(frames.top, client.top);
          }
        }
        if (modules == 16 && leds == 64) {
          // Each action moves the view by its step (a row of discs, 22 pixels; a page; three
          // rows a notch of the wheel, down when the wheel turns toward the user).
          SendMessageA(window, WM_VSCROLL, SB_TOP, 0);
          SCROLLINFO info = {};
          info.cbSize = sizeof info;
          info.fMask = SIF_ALL;
          auto at = [&] {
            GetScrollInfo(window, SB_VERT, &info);
            return info.nPos;
          };
          ASSERT_EQ(at(), 0);
          // The view goes no further than its last page: the steps are kept to it.
          const int page = static_cast<int>(info.nPage), lastAt = info.nMax + 1 - page;
          ASSERT_GT(lastAt, 3 * 22) << "too little to scroll";
          ASSERT_GT(page, 22);
          const int down = std::min(22 + page, lastAt);
          const struct {
            const char* what;
            UINT message;
            WPARAM wp;
            int to;
          } steps[] = {
              {"a line down", WM_VSCROLL, SB_LINEDOWN, 22},
              {"a page down", WM_VSCROLL, SB_PAGEDOWN, down},
              {"a page up", WM_VSCROLL, SB_PAGEUP, std::max(0, down - page)},
              {"a line down", WM_VSCROLL, SB_LINEDOWN, std::max(0, down - page) + 22},
              {"a line up", WM_VSCROLL, SB_LINEUP, std::max(0, down - page)},
              {"a notch toward the user", WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA),
               std::max(0, down - page) + 3 * 22},
              {"a notch away", WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), std::max(0, down - page)},
          };
          for (const auto& step : steps) {
            SendMessageA(window, step.message, step.wp, 0);
            EXPECT_EQ(at(), step.to) << step.what;
          }
          // Maximised, it takes the work area.
          SendMessageA(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
          for (int i = 0; i < 50 && !IsZoomed(window); ++i) Sleep(20);
          EXPECT_TRUE(IsZoomed(window));
        }
        t.FreeAPI();
      }
    }
    DestroyWindow(stand);
  }
}

// A module that appears after the window opened gets room: beside the others, the window grows
// wider; in a row of its own (a fifth module), taller, and up where the room below it ends.
// Either way its panel is shown whole and the window stays on the work area.
// A window the user has maximised or minimised stays as it is when the plug-in's window shows
// over it: only a window of its own size moves clear.
TEST(StandInWindow, AMaximisedOrMinimisedWindowStaysWhenThePlugInShows) {
  for (const WPARAM command : {WPARAM{SC_MAXIMIZE}, WPARAM{SC_MINIMIZE}}) {
    SCOPED_TRACE(command == SC_MAXIMIZE ? "maximised" : "minimised");
    const QApiTable t = LoadCopy("window-kept", "window on\nmodule QRN-KEPT leds=2\n");
    HWND window = RegisteredWindow(t);
    ASSERT_NE(window, nullptr);
    SendMessageA(window, WM_SYSCOMMAND, command, 0);
    for (int i = 0; i < 50 && !(command == SC_MAXIMIZE ? IsZoomed(window) : IsIconic(window)); ++i)
      Sleep(20);
    RECT before = {}, after = {};
    GetWindowRect(window, &before);
    HWND plugin = CreateWindowExA(0, "STATIC", "Quarnwick plug-in for WinAmp",
                                  WS_POPUP | WS_CAPTION | WS_VISIBLE, before.left + 20,
                                  before.top + 20, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(plugin, nullptr);
    for (int i = 0; i < 25; ++i) {  // half a second: many of the window's ticks
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      Sleep(20);
    }
    GetWindowRect(window, &after);
    EXPECT_TRUE(command == SC_MAXIMIZE ? IsZoomed(window) : IsIconic(window));
    EXPECT_TRUE(EqualRect(&before, &after))
        << before.left << "," << before.top << " to " << after.left << "," << after.top;
    DestroyWindow(plugin);
    t.FreeAPI();
  }
}

TEST(StandInWindow, GrowsForAModuleThatAppearsLater) {
  struct {
    const char* what;
    const char* settings;
    const char* first;  // a module there from the start
    bool wider, taller;
  } cases[] = {
      {"beside the first",
       "window on\nmodule QRN-FIRST leds=1\nmodule QRN-LATER leds=1 appear-after=1\n", "QRN-FIRST",
       true, false},
      {"in a row of its own",
       "window on\nmodule QRN-A leds=1\nmodule QRN-B leds=1\nmodule QRN-C leds=1\n"
       "module QRN-D leds=1\nmodule QRN-LATER leds=1 appear-after=1\n",
       "QRN-A", false, true},
      // Taller than the room below it: moved up to stay on the work area.
      {"in a row of its own, past the screen's bottom",
       "window on\nmodule QRN-A leds=64\nmodule QRN-B leds=64\nmodule QRN-C leds=64\n"
       "module QRN-D leds=64\nmodule QRN-LATER leds=64 appear-after=1\n",
       "QRN-B", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QApiTable t = LoadCopy(std::string("window-grows-") + c.first, c.settings);
    HWND window = RegisteredWindow(t);
    ASSERT_NE(window, nullptr);
    // Once the modules of the start are shown, the window has their size.
    Write(t, c.first, "GET /api/colorLed1/rgbColor?rgbColor=0x1A2B3C HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(ShowsColour(window, 0x1A2B3C));
    RECT before = {};
    GetWindowRect(window, &before);
    char e[kErrorAreaSize] = "";
    ASSERT_GE(t.UpdateDeviceList(e), 0) << e;
    Write(t, "QRN-LATER", "GET /api/colorLed1/rgbColor?rgbColor=0x5A19C3 HTTP/1.1\r\n\r\n");
    RECT after = before;
    for (int i = 0; i < 50 && after.right - after.left == before.right - before.left &&
                    after.bottom - after.top == before.bottom - before.top;
         ++i) {
      Sleep(20);
      GetWindowRect(window, &after);
    }
    EXPECT_EQ(after.right - after.left > before.right - before.left, c.wider);
    EXPECT_EQ(after.bottom - after.top > before.bottom - before.top, c.taller);
    RECT work = {};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_GE(after.top, work.top);
    EXPECT_LE(after.bottom, work.bottom);
    EXPECT_LE(after.right, work.right);
    EXPECT_TRUE(ShowsColour(window, 0x5A19C3));
    t.FreeAPI();
  }
}

}  // namespace
}  // namespace quarn
