/*
 * Builds a small form from the label table and fixed positions, then runs a message loop of its
 * own until the form is closed. One AboutState on ShowAboutModal's stack ties the steps together:
 * it is handed to the form at creation, holds the handles to free and carries the flag that ends
 * the loop. The button and the title bar's close box only set that flag; the window itself is
 * destroyed later, as ShowAboutModal is left. Failing to register the class or to create the form
 * or a control throws std::runtime_error.
 */
#include "win32/about_window.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "about/about_layout.h"
#include "win32/form_layout.h"
#include "win32/window_object.h"

namespace quarn {

const char kAboutCaption[] = "About";
const char kAboutClass[] = "TsetupWin";

namespace {

constexpr int kLeft = 635, kTop = 415, kClientWidth = 284, kClientHeight = 139;
// A title bar with only the close box.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
// Not IDOK or IDCANCEL, so neither Enter elsewhere nor Escape closes the window.
constexpr int kButton1Id = 100;
constexpr int kImage1Id = 105;

struct AboutState {
  HWND form = nullptr;
  HFONT font = nullptr;
  HFONT bold = nullptr;
  HICON emblem = nullptr;
  // Set by EndModal and tested by RunModal before it waits for each message.
  bool closed = false;
};

// The emblem as an icon with its alpha channel.
HICON CreateEmblem() {
  BITMAPV5HEADER h = {};
  h.bV5Size = sizeof h;
  h.bV5Width = kEmblemSize;
  // A negative height makes the bitmap top-down, so the first pixel copied in lands in the top
  // left corner.
  h.bV5Height = -kEmblemSize;
  h.bV5Planes = 1;
  h.bV5BitCount = 32;
  h.bV5Compression = BI_BITFIELDS;
  h.bV5RedMask = 0x00FF0000;
  h.bV5GreenMask = 0x0000FF00;
  h.bV5BlueMask = 0x000000FF;
  h.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC dc = GetDC(nullptr);
  HBITMAP colour =
      CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, dc);
  if (!colour) return nullptr;
  const std::vector<uint32_t> pixels = EmblemPixels();
  std::memcpy(bits, pixels.data(), pixels.size() * sizeof(uint32_t));
  HBITMAP mask = CreateBitmap(kEmblemSize, kEmblemSize, 1, 1, nullptr);
  ICONINFO info = {TRUE, 0, 0, mask, colour};
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not it succeeded;
  // the caller owns the icon.
  DeleteObject(mask);
  DeleteObject(colour);
  return icon;
}

void EndModal(HWND hwnd, AboutState* state) {
  if (!state) return;
  state->closed = true;
  // The close may come inside a sent message, which GetMessage handles without returning.
  PostMessageA(hwnd, WM_NULL, 0, 0);
}

LRESULT CALLBACK AboutProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* state = WindowObject<AboutState>(hwnd, msg, lp);
  switch (msg) {
    case WM_COMMAND:
      if (LOWORD(wp) == kButton1Id && HIWORD(wp) == BN_CLICKED) EndModal(hwnd, state);
      return 0;
    // Returning 0 keeps DefWindowProc from destroying the form, which RunModal still uses after
    // its loop.
    case WM_CLOSE:
      EndModal(hwnd, state);
      return 0;
    // Sent by a static control before it draws: wp is its device context, lp its window. The
    // returned brush fills its background; it belongs to the system and is not deleted.
    case WM_CTLCOLORSTATIC: {
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lp));
      HDC dc = reinterpret_cast<HDC>(wp);
      bool black = false;
      for (const AboutLabel& l : kAboutLabels) black |= l.id == id && l.black;
      SetTextColor(dc, black ? RGB(0, 0, 0) : GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

HWND AddControl(AboutState& s, HINSTANCE instance, const char* cls, const char* text, DWORD style,
                int x, int y, int w, int h, int id, HFONT font) {
  HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, s.form,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  if (!c) throw std::runtime_error(LastErrorText("creating an About control"));
  // The control uses the font without owning it, so the font has to outlive the control.
  SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return c;
}

// Windows that are already disabled are left out, so RunModal does not enable them afterwards. The
// form is still hidden when this runs, so it is not collected either.
BOOL CALLBACK CollectEnabled(HWND w, LPARAM p) {
  auto* list = reinterpret_cast<std::vector<HWND>*>(p);
  if (IsWindowVisible(w) && IsWindowEnabled(w)) list->push_back(w);
  return TRUE;
}

// The modal display: every other window of this thread is disabled until the form closes.
void RunModal(AboutState& s) {
  std::vector<HWND> disabled;
  EnumThreadWindows(GetCurrentThreadId(), CollectEnabled, reinterpret_cast<LPARAM>(&disabled));
  for (HWND w : disabled) EnableWindow(w, FALSE);
  ShowWindow(s.form, SW_SHOW);
  SetFocus(GetDlgItem(s.form, kButton1Id));
  UpdateWindow(s.form);
  MSG msg;
  while (!s.closed) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    // 0 means WM_QUIT was taken from the queue, -1 an error; both end the modal display.
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // for the outer loop
      break;
    }
    if (!IsDialogMessageA(s.form, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // Enabled before the form is hidden, so that Windows can activate one of them instead of another
  // program's window.
  for (HWND w : disabled) EnableWindow(w, TRUE);
  ShowWindow(s.form, SW_HIDE);
}

}  // namespace

void ShowAboutModal(HINSTANCE instance) {
  AboutState s;
  // Runs on return and on every throw below. The form goes first, taking its controls with it, so
  // no control is left using a deleted font or icon.
  struct Cleanup {
    explicit Cleanup(AboutState& state) : s(state) {}
    Cleanup(const Cleanup&) = delete;
    Cleanup& operator=(const Cleanup&) = delete;
    AboutState& s;
    ~Cleanup() {
      if (s.form) DestroyWindow(s.form);
      if (s.font) DeleteObject(s.font);
      if (s.bold) DeleteObject(s.bold);
      if (s.emblem) DestroyIcon(s.emblem);
    }
  } cleanup(s);
  if (!EnsureWindowClass(instance, kAboutClass, AboutProc, GetSysColorBrush(COLOR_BTNFACE))) {
    throw std::runtime_error(LastErrorText("registering the About window class"));
  }
  s.font = CreateFormFont(false);
  s.bold = CreateFormFont(true);
  const RECT frame = FrameAround(kLeft, kTop, kClientWidth, kClientHeight, kStyle, kExStyle);
  s.form = CreateWindowExA(kExStyle, kAboutClass, kAboutCaption, kStyle, frame.left, frame.top,
                           frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                           instance, &s);
  if (!s.form) throw std::runtime_error(LastErrorText("creating the About window"));
  for (const AboutLabel& l : kAboutLabels) {
    HFONT font = l.bold ? s.bold : s.font;
    HWND label = AddControl(s, instance, "STATIC", l.text, SS_LEFT | SS_NOPREFIX, l.left, l.top,
                            l.width, l.height, l.id, font);
    // Labels size themselves to their text: the designed sizes fit the designed font, and
    // a substitute font must not clip the text.
    HDC dc = GetDC(label);
    // A fresh device context holds the system font, so the label's font is selected for measuring.
    HGDIOBJ old = SelectObject(dc, font);
    SIZE extent = {};
    if (GetTextExtentPoint32A(dc, l.text, static_cast<int>(std::strlen(l.text)), &extent)) {
      // The width becomes the measured one, while the height can only grow: text 15 high in a
      // label designed 13 high gives 15, text 11 high keeps 13.
      SetWindowPos(label, nullptr, 0, 0, extent.cx, std::max<LONG>(extent.cy, l.height),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SelectObject(dc, old);
    ReleaseDC(label, dc);
  }
  HWND image = AddControl(s, instance, "STATIC", nullptr, SS_ICON | SS_REALSIZEIMAGE, kImage1Left,
                          kImage1Top, kEmblemSize, kEmblemSize, kImage1Id, s.font);
  s.emblem = CreateEmblem();
  // Without an emblem the window is still shown, with the image left empty.
  if (s.emblem) SendMessageA(image, STM_SETICON, reinterpret_cast<WPARAM>(s.emblem), 0);
  // The only control that takes the focus, and so first in the tab order.
  AddControl(s, instance, "BUTTON", "Close", BS_PUSHBUTTON | WS_TABSTOP, kButton1Left, kButton1Top,
             kButton1Width, kButton1Height, kButton1Id, s.font);
  RunModal(s);
}

}  // namespace quarn
