// A straightforward visualization plug-in: the same window as the product's (caption, a
// 375x150 display, a two-panel status bar), six bars filled straight onto the display's DC
// and the timing text set every frame. No bitmap of its own, no devices. It is what the
// product's Render is measured against.
#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <cstdio>

#include "plugin/winamp.h"
#include "win32/performance_clock.h"

namespace {

constexpr int kBars = 6, kWidth = 375, kHeight = 150;
HINSTANCE g_instance = nullptr;
HWND g_form = nullptr, g_display = nullptr, g_status = nullptr;
HBRUSH g_barBrush[kBars] = {}, g_black = nullptr;
int64_t g_lastFrameMs = 0;
HFONT g_font = nullptr;

LRESULT CALLBACK DisplayProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_ERASEBKGND) {
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(reinterpret_cast<HDC>(wp), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    return 1;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

void __cdecl Config(VisModule*) {}

int32_t __cdecl Init(VisModule*) {
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DisplayProc;
  wc.hInstance = g_instance;
  wc.lpszClassName = "PlainDisplay";
  RegisterClassA(&wc);
  WNDCLASSA form = {};
  form.lpfnWndProc = DefWindowProcA;
  form.hInstance = g_instance;
  form.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  form.lpszClassName = "PlainForm";
  RegisterClassA(&form);
  RECT frame = {0, 0, 383, 180};
  AdjustWindowRectEx(&frame, WS_POPUP | WS_CAPTION, FALSE, WS_EX_DLGMODALFRAME);
  g_form =
      CreateWindowExA(WS_EX_DLGMODALFRAME, "PlainForm", "Plain drawing",
                      WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN, 293, 117, frame.right - frame.left,
                      frame.bottom - frame.top, nullptr, nullptr, g_instance, nullptr);
  if (!g_form) return 1;
  g_display = CreateWindowExA(0, "PlainDisplay", nullptr, WS_CHILD | WS_VISIBLE, 3, 2, kWidth,
                              kHeight, g_form, nullptr, g_instance, nullptr);
  g_status = CreateWindowExA(0, STATUSCLASSNAMEA, "",
                             WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN, 0, 155, 383,
                             25, g_form, nullptr, g_instance, nullptr);
  int edges[2] = {275, -1};
  SendMessageA(g_status, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
  g_font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
  SendMessageA(g_status, WM_SETFONT, reinterpret_cast<WPARAM>(g_font), FALSE);
  SendMessageA(g_status, SB_SETTEXTA, 0,
               reinterpret_cast<LPARAM>("No ColorLed found, connect a Quarn-Color module..."));
  const COLORREF colours[kBars] = {RGB(255, 0, 0),   RGB(255, 255, 0), RGB(0, 255, 0),
                                   RGB(0, 255, 255), RGB(0, 0, 255),   RGB(255, 0, 255)};
  for (int b = 0; b < kBars; ++b) g_barBrush[b] = CreateSolidBrush(colours[b]);
  g_black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  ShowWindow(g_form, SW_SHOW);
  UpdateWindow(g_form);
  g_lastFrameMs = quarn::PerformanceCounterMicroseconds() / 1000;
  return 0;
}

int32_t __cdecl Render(VisModule* module) {
  HDC dc = GetDC(g_display);
  for (int b = 0; b < kBars; ++b) {
    // The band's loudest bin of the left channel, as a height.
    int peak = 0;
    for (int i = b * 96; i < (b + 1) * 96; ++i) {
      if (module->spectrumData[0][i] > peak) peak = module->spectrumData[0][i];
    }
    const int level = peak * kHeight / 255;
    const int x0 = b * kWidth / kBars, x1 = (b + 1) * kWidth / kBars;
    const RECT bar = {x0, kHeight - level, x1, kHeight}, above = {x0, 0, x1, kHeight - level};
    FillRect(dc, &bar, g_barBrush[b]);
    FillRect(dc, &above, g_black);
  }
  ReleaseDC(g_display, dc);
  // The product's timing text, from the same millisecond clock, so both change it as often.
  const int64_t now = quarn::PerformanceCounterMicroseconds() / 1000;
  const int64_t period = now - g_lastFrameMs;
  g_lastFrameMs = now;
  char text[32];
  std::snprintf(text, sizeof text, "0ms  / %dHz", period > 0 ? static_cast<int>(1000 / period) : 0);
  SendMessageA(g_status, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>(text));
  // Shown before Render returns: the host renders only when no message is waiting.
  UpdateWindow(g_status);
  return 0;
}

void __cdecl Quit(VisModule*) {
  if (g_form) DestroyWindow(g_form);
  g_form = g_display = g_status = nullptr;
  if (g_font) DeleteObject(g_font);
  g_font = nullptr;
  for (HBRUSH& brush : g_barBrush) {
    if (brush) DeleteObject(brush);
    brush = nullptr;
  }
  // A later load of the DLL may sit elsewhere: its classes must not point in here.
  UnregisterClassA("PlainDisplay", g_instance);
  UnregisterClassA("PlainForm", g_instance);
}

char g_moduleDescription[] = "Plain drawing";
char g_libraryDescription[] = "Plain drawing, the yardstick of Render";

VisModule g_module = {g_moduleDescription,
                      nullptr,
                      nullptr,
                      0,
                      0,
                      10,
                      33,
                      2,
                      0,
                      {},
                      {},
                      Config,
                      Init,
                      Render,
                      Quit,
                      nullptr};

VisModule* __cdecl GetModule(int32_t index) { return index == 0 ? &g_module : nullptr; }

VisHeader g_header = {kVisHeaderVersion, g_libraryDescription, GetModule};

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_instance = instance;
  return TRUE;
}

extern "C" __declspec(dllexport) VisHeader* __cdecl winampVisGetHeader() { return &g_header; }
