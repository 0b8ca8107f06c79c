#include "win32/about_window.h"

#include <stdexcept>
#include <vector>

#include "win32/form_layout.h"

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

struct AboutState {
  HWND form = nullptr;
  HFONT font = nullptr;
  bool closed = false;
};

void EndModal(HWND hwnd, AboutState* state) {
  if (!state) return;
  state->closed = true;
  // The close may come inside a sent message, which GetMessage handles without returning.
  PostMessageA(hwnd, WM_NULL, 0, 0);
}

LRESULT CALLBACK AboutProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* state = reinterpret_cast<AboutState*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_NCCREATE:
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(
                                                 reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams));
      break;
    case WM_COMMAND:
      if (LOWORD(wp) == kButton1Id && HIWORD(wp) == BN_CLICKED) EndModal(hwnd, state);
      return 0;
    case WM_CLOSE:
      EndModal(hwnd, state);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

HWND AddControl(AboutState& s, HINSTANCE instance, const char* cls, const char* text, DWORD style,
                int x, int y, int w, int h, int id) {
  HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, s.form,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  if (!c) throw std::runtime_error(LastErrorText("creating an About control"));
  SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(s.font), FALSE);
  return c;
}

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
  UpdateWindow(s.form);
  MSG msg;
  while (!s.closed) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // for the outer loop
      break;
    }
    if (!IsDialogMessageA(s.form, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  for (HWND w : disabled) EnableWindow(w, TRUE);
  ShowWindow(s.form, SW_HIDE);
}

}  // namespace

void ShowAboutModal(HINSTANCE instance) {
  AboutState s;
  struct Cleanup {
    AboutState& s;
    ~Cleanup() {
      if (s.form) DestroyWindow(s.form);
      if (s.font) DeleteObject(s.font);
    }
  } cleanup{s};
  if (!EnsureWindowClass(instance, kAboutClass, AboutProc, GetSysColorBrush(COLOR_BTNFACE))) {
    throw std::runtime_error(LastErrorText("registering the About window class"));
  }
  s.font = CreateFormFont(false);
  const RECT frame = FrameAround(kLeft, kTop, kClientWidth, kClientHeight, kStyle, kExStyle);
  s.form = CreateWindowExA(kExStyle, kAboutClass, kAboutCaption, kStyle, frame.left, frame.top,
                           frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                           instance, &s);
  if (!s.form) throw std::runtime_error(LastErrorText("creating the About window"));
  AddControl(s, instance, "STATIC", "Quarnwick Plugin For WinAmp", SS_LEFT, 112, 8, 145, 13, -1);
  HWND button = AddControl(s, instance, "BUTTON", "Close", BS_PUSHBUTTON | WS_TABSTOP, 208, 112, 75,
                           25, kButton1Id);
  RunModal(s);
  (void)button;
}

}  // namespace quarn
