#include "win32/form_layout.h"

namespace quarn {

RECT FrameAround(int left, int top, int clientWidth, int clientHeight, DWORD style, DWORD exStyle) {
  RECT r = {left, top, left + clientWidth, top + clientHeight};
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  // The designed position is the window's top-left corner, not the client area's.
  OffsetRect(&r, left - r.left, top - r.top);
  return r;
}

HFONT CreateFormFont(bool bold) {
  return CreateFontA(-11, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
}

bool EnsureWindowClass(HINSTANCE instance, const char* name, WNDPROC proc, HBRUSH background) {
  WNDCLASSEXA existing = {};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExA(instance, name, &existing)) {
    // A class left behind by an earlier load of this DLL points into freed code.
    if (existing.lpfnWndProc == proc) return true;
    UnregisterClassA(name, instance);
  }
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  return RegisterClassExA(&wc) != 0;
}

std::string LastErrorText(const char* what) {
  return std::string(what) + " failed (Windows error " + std::to_string(GetLastError()) + ")";
}

}  // namespace quarn
