// Helpers shared by the plug-in's forms: the dialog-border frame around a designed client
// area, the designed font, and window-class registration that survives DLL reloads.
#pragma once
#include <windows.h>

#include <string>

namespace quarn {

// Window rectangle for a client area of the given size at a screen position.
RECT FrameAround(int left, int top, int clientWidth, int clientHeight, DWORD style, DWORD exStyle);

// "MS Sans Serif", height -11 (8 points at 96 DPI).
HFONT CreateFormFont(bool bold);

// Registers a window class of this module unless it already exists; false on failure.
bool EnsureWindowClass(HINSTANCE instance, const char* name, WNDPROC proc, HBRUSH background);

// Win32 error code and text for a failed call, for exception messages.
std::string LastErrorText(const char* what);

}  // namespace quarn
