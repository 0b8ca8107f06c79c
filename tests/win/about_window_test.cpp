// The configure callback: a modal About window that its Close button ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "loaded_plugin.h"
#include "test_paths.h"

namespace quarn {
namespace {

// Polls for about five seconds, 500 tries 10 ms apart, and gives null after that. A window that
// exists but is not yet shown does not count. A null cls matches any class.
HWND WaitForWindow(const char* cls, const char* caption) {
  for (int i = 0; i < 500; ++i) {
    if (HWND w = FindWindowA(cls, caption)) {
      if (IsWindowVisible(w)) return w;
    }
    Sleep(10);
  }
  return nullptr;
}

// Written on the user thread and read after the join. The flags start false, so an early return
// there turns into failed expectations in the test.
struct Observed {
  std::atomic<bool> aboutFound{false};
  std::atomic<bool> visDisabled{false};
  std::atomic<bool> survivedEscape{false};
  std::atomic<bool> clicked{false};
};

// From another thread, as a user would: look at the About window, press Escape, then
// click Close.
void CloseAboutLikeAUser(HWND visWindow, Observed& seen) {
  HWND about = WaitForWindow(nullptr, "About");
  if (!about) return;
  seen.aboutFound = true;
  seen.visDisabled = visWindow && !IsWindowEnabled(visWindow);
  HWND button = FindWindowExA(about, nullptr, "Button", "Close");
  if (!button) return;
  // Posted keys pass through the message loop, where dialog-style handling would turn Escape into
  // a cancel; a sent key would bypass it.
  PostMessageA(button, WM_KEYDOWN, VK_ESCAPE, 0);
  PostMessageA(button, WM_KEYUP, VK_ESCAPE, 0);
  // Gives the window's thread time to act on the posted keys before the check.
  Sleep(200);
  seen.survivedEscape = IsWindow(about) && IsWindowVisible(about);
  SendMessageA(button, BM_CLICK, 0, 0);
  seen.clicked = true;
}

using AboutWindowTest = LoadedPluginTest;

TEST_F(AboutWindowTest, ConfigIsModalAndReturnsWhenClosedTwiceInARow) {
  ASSERT_EQ(m->Init(m), 0);
  HWND vis = FindWindowA(nullptr, "Quarnwick plug-in for WinAmp");
  ASSERT_NE(vis, nullptr);
  for (int round = 0; round < 2; ++round) {
    Observed seen;
    // Config blocks this thread, so the user must already be running; it waits for the window by
    // itself.
    std::thread user(CloseAboutLikeAUser, vis, std::ref(seen));
    m->Config(m);  // returns only once the window has been closed
    user.join();
    EXPECT_TRUE(seen.aboutFound) << "round " << round;
    EXPECT_TRUE(seen.visDisabled) << "round " << round;
    EXPECT_TRUE(seen.survivedEscape) << "round " << round;
    EXPECT_TRUE(seen.clicked) << "round " << round;
    EXPECT_EQ(FindWindowA(nullptr, "About"), nullptr) << "round " << round;
    EXPECT_TRUE(IsWindowEnabled(vis)) << "round " << round;
  }
  m->Quit(m);
}

// What the About box borrows of its thread it gives back: a window that was disabled before it
// opened stays disabled (only those it disabled come back), a quit message posted while it is
// open still reaches the thread's own loop, and its fonts are deleted when it closes.
TEST_F(AboutWindowTest, GivesBackWhatItBorrowedOfItsThread) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "QuarnAboutTestOwner";
  RegisterClassA(&wc);
  HWND busy =
      CreateWindowA(wc.lpszClassName, "a window disabled by the player", WS_POPUP | WS_VISIBLE, 0,
                    0, 50, 50, nullptr, nullptr, wc.hInstance, nullptr);
  HWND idle = CreateWindowA(wc.lpszClassName, "a window of the player", WS_POPUP | WS_VISIBLE, 60,
                            0, 50, 50, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(busy, nullptr);
  EnableWindow(busy, FALSE);
  const DWORD thread = GetCurrentThreadId();
  std::atomic<bool> idleDisabled{false};
  std::atomic<HGDIOBJ> font{nullptr}, bold{nullptr};
  std::thread user([&] {
    HWND about = WaitForWindow(nullptr, "About");
    if (!about) return;
    idleDisabled = !IsWindowEnabled(idle);
    font = reinterpret_cast<HGDIOBJ>(
        SendMessageA(FindWindowExA(about, nullptr, "Button", "Close"), WM_GETFONT, 0, 0));
    bold = reinterpret_cast<HGDIOBJ>(SendMessageA(
        FindWindowExA(about, nullptr, "Static", "www.quarnwick.example"), WM_GETFONT, 0, 0));
    PostThreadMessageA(thread, WM_QUIT, 7, 0);  // the player quits while the box is open
  });
  m->Config(m);  // the quit ends the box too
  user.join();
  EXPECT_TRUE(idleDisabled);
  EXPECT_TRUE(IsWindowEnabled(idle));
  EXPECT_FALSE(IsWindowEnabled(busy));
  MSG msg = {};
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
  ASSERT_NE(font.load(), nullptr);
  ASSERT_NE(bold.load(), nullptr);
  EXPECT_NE(font.load(), bold.load());
  EXPECT_EQ(GetObjectType(font), 0u);  // deleted
  EXPECT_EQ(GetObjectType(bold), 0u);
  DestroyWindow(busy);
  DestroyWindow(idle);
}

TEST_F(AboutWindowTest, FrameAndPosition) {
  std::atomic<bool> checked{false};
  // The checks run on a second thread because Config blocks until the window is closed; checked
  // records that they reached their end.
  std::thread user([&] {
    HWND about = WaitForWindow(nullptr, "About");
    if (!about) return;
    const LONG style = GetWindowLongA(about, GWL_STYLE), ex = GetWindowLongA(about, GWL_EXSTYLE);
    RECT frame, client;
    GetWindowRect(about, &frame);
    GetClientRect(about, &client);
    // WS_CAPTION is made of two style bits, so the masked value is compared with the full mask
    // instead of zero.
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
    EXPECT_EQ(ex & WS_EX_DLGMODALFRAME, WS_EX_DLGMODALFRAME);
    EXPECT_EQ(GetWindow(about, GW_OWNER), nullptr);
    EXPECT_EQ(frame.left, 635);
    EXPECT_EQ(frame.top, 415);
    EXPECT_EQ(client.right, 284);
    EXPECT_EQ(client.bottom, 139);
    // The four labels, the emblem and the button, as standard controls at their places.
    struct {
      const char* cls;
      const char* text;
      int left, top, width, height;
      bool bold;
    } controls[] = {
        {"Static", "Quarnwick Plugin For WinAmp", 112, 8, 145, 13, false},
        {"Static", "www.quarnwick.example", 128, 32, 118, 13, true},
        {"Static", "Based on works by A. Example", 120, 72, 132, 13, false},
        {"Static", "tutorial.quarnwick.example/visual", 102, 85, 166, 13, false},
        {"Button", "Close", 208, 112, 75, 25, false},
    };
    for (const auto& c : controls) {
      HWND w = FindWindowExA(about, nullptr, c.cls, c.text);
      ASSERT_NE(w, nullptr) << c.text;
      RECT r;
      GetWindowRect(w, &r);
      // Turns screen coordinates into the window's client coordinates; the RECT is passed as its
      // two corner points.
      MapWindowPoints(nullptr, about, reinterpret_cast<POINT*>(&r), 2);
      EXPECT_EQ(r.left, c.left) << c.text;
      EXPECT_EQ(r.top, c.top) << c.text;
      HFONT used = reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0));
      if (std::string(c.cls) == "Button") {
        EXPECT_EQ(r.right - r.left, c.width);
        EXPECT_EQ(r.bottom - r.top, c.height);
      } else {
        // A label is as wide as its text in its font, so nothing is cut off.
        HDC dc = GetDC(w);
        // Text is measured with the font selected into the DC, so the label's own font goes in
        // first and the old one returns before the release.
        HGDIOBJ old = SelectObject(dc, used);
        SIZE extent = {};
        GetTextExtentPoint32A(dc, c.text, static_cast<int>(strlen(c.text)), &extent);
        SelectObject(dc, old);
        ReleaseDC(w, dc);
        EXPECT_EQ(r.right - r.left, extent.cx) << c.text;
        EXPECT_GE(r.bottom - r.top, c.height) << c.text;
      }
      LOGFONTA font = {};
      GetObjectA(used, sizeof font, &font);
      // A negative height asks for character height in pixels rather than cell height; 8 points at
      // 96 dpi is 8 * 96 / 72, rounded to 11.
      EXPECT_EQ(font.lfHeight, -11) << c.text;
      EXPECT_EQ(font.lfWeight >= FW_BOLD, c.bold) << c.text;
    }
    HWND image = nullptr;
    // The emblem is looked up by style, not text, so walk the Static children: a null title
    // matches any, and passing w continues after it.
    for (HWND w = FindWindowExA(about, nullptr, "Static", nullptr); w;
         w = FindWindowExA(about, w, "Static", nullptr)) {
      if (GetWindowLongA(w, GWL_STYLE) & SS_ICON) image = w;
    }
    ASSERT_NE(image, nullptr);
    EXPECT_NE(SendMessageA(image, STM_GETICON, 0, 0), 0);
    RECT ir;
    GetWindowRect(image, &ir);
    MapWindowPoints(nullptr, about, reinterpret_cast<POINT*>(&ir), 2);
    EXPECT_EQ(ir.left, 8);
    EXPECT_EQ(ir.top, 8);
    EXPECT_EQ(ir.right - ir.left, 64);
    EXPECT_EQ(ir.bottom - ir.top, 64);
    GUITHREADINFO gui = {};
    gui.cbSize = sizeof gui;
    // Keyboard focus is kept per input queue, so the window's own thread is asked instead of this
    // one; cbSize must be set before the call.
    GetGUIThreadInfo(GetWindowThreadProcessId(about, nullptr), &gui);
    EXPECT_EQ(gui.hwndFocus, FindWindowExA(about, nullptr, "Button", "Close"));
    checked = true;
    PostMessageA(about, WM_CLOSE, 0, 0);  // the title bar's close box
  });
  m->Config(m);
  user.join();
  EXPECT_TRUE(checked);
  EXPECT_EQ(FindWindowA(nullptr, "About"), nullptr);
}

}  // namespace
}  // namespace quarn
