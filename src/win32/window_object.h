// Ties a window of ours to the object it was created for.
#pragma once
#include <windows.h>

namespace quarn {

// The object given as CreateWindowEx's last argument is kept with the window from
// WM_NCCREATE on and let go at WM_NCDESTROY; a window procedure calls this first, for every
// message. Null before WM_NCCREATE and after WM_NCDESTROY.
template <typename T>
T* WindowObject(HWND hwnd, UINT msg, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* object = static_cast<T*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
    return object;
  }
  auto* object = reinterpret_cast<T*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (msg == WM_NCDESTROY) SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
  return object;
}

}  // namespace quarn
