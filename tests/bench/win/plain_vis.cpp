// The plainest visualization plug-in that shows what the product shows: a form with a 375x150
// picture and a two-panel status bar, six bars drawn into the picture's own 32-bit top-down
// DIB, the picture invalidated every frame and blitted whole in its WM_PAINT, the timing text
// sent to panel 1 every frame and painted by the status bar in its own WM_PAINT, and one
// request per LED through qapi.dll, each read to its end before the next. It is what the
// product's frames are measured against, in the same host and the same run.
//
// Its status bar is a plain one (WS_CHILD | WS_VISIBLE, placed and sized by itself, the system
// font) unless PLAIN_VIS_AS_OURS lists pieces to make as the product makes them:
//   place  the status bar at 0,155, 383 x 25, CCS_NORESIZE | CCS_NOPARENTALIGN
//   font   the status bar in the product's font
// With QUARN_FRAME_PIECES naming a file, the pieces of its frames are appended to it at Quit.
#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/qapi_native.h"
#include "player/winamp.h"
#include "visualizer/status_texts.h"
#include "win32/form_layout.h"
#include "win32/frame_pieces.h"
#include "win32/qapi_loader.h"
#include "win32/top_down_bitmap.h"

namespace {

constexpr int kBars = 6, kWidth = 375, kHeight = 150;
constexpr int kClientWidth = 383, kClientHeight = 180;
constexpr DWORD kFormStyle = WS_POPUP | WS_CAPTION, kFormExStyle = WS_EX_DLGMODALFRAME;

struct Led {
  std::string root, subPath, functionId;
};

HINSTANCE g_instance = nullptr;
HWND g_form = nullptr, g_display = nullptr, g_status = nullptr;
HFONT g_font = nullptr;
std::vector<uint32_t> g_pixels(static_cast<size_t>(kWidth) * kHeight);
quarn::QApiTable g_qapi = {};
bool g_qapiLoaded = false;
std::vector<Led> g_leds;
int64_t g_lastFrameMs = 0;

bool AsOurs(const char* piece) {
  const char* list = std::getenv("PLAIN_VIS_AS_OURS");
  if (!list) return false;
  const std::string padded = "," + std::string(list) + ",";
  return padded.find("," + std::string(piece) + ",") != std::string::npos;
}

int64_t NowMs() { return g_qapiLoaded ? g_qapi.GetTickCount() : GetTickCount(); }

LRESULT CALLBACK DisplayProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_ERASEBKGND) return 1;
  if (msg == WM_PAINT) {
    quarn::PieceTimer timer(quarn::Piece::kDisplayPaint);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    const BITMAPINFO info = quarn::TopDownBitmapInfo(kWidth, kHeight);
    SetDIBitsToDevice(dc, 0, 0, kWidth, kHeight, 0, 0, 0, kHeight, g_pixels.data(), &info,
                      DIB_RGB_COLORS);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// Every ColorLed the library lists, with the root device and path its requests go to.
void FindLeds() {
  std::string error;
  g_qapiLoaded = quarn::LoadNativeLibrary(quarn::ThisModuleFolder(), "qapi.dll", g_qapi, error);
  char err[quarn::kErrorAreaSize] = "";
  if (!g_qapiLoaded || g_qapi.RegisterHub("usb", err) < 0) return;
  std::vector<int32_t> functions(1024);
  int32_t needed = 0;
  if (g_qapi.GetFunctionsByClass("ColorLed", 0, functions.data(),
                                 static_cast<int32_t>(functions.size() * 4), &needed, err) < 0)
    return;
  for (int32_t i = 0; i < needed / 4 && i < static_cast<int32_t>(functions.size()); ++i) {
    int32_t device = 0;
    char id[quarn::kFunctionIdAreaSize] = "", root[quarn::kRootDeviceAreaSize] = "", path[512] = "";
    int32_t pathSize = 0;
    if (g_qapi.GetFunctionInfo(functions[static_cast<size_t>(i)], &device, nullptr, id, nullptr,
                               nullptr, err) < 0 ||
        g_qapi.GetDevicePath(device, root, path, sizeof path - 1, &pathSize, err) < 0)
      continue;
    g_leds.push_back({root, path, id});
  }
}

// One request, read to its end (or for at most a second) and closed.
void Write(const Led& led, uint32_t hsl) {
  char text[640];  // room for the longest path a device gives (below 512) and the rest
  const int n =
      std::snprintf(text, sizeof text, "GET %sapi/%s/hslColor?hslColor=0x%06X HTTP/1.1\r\n\r\n",
                    led.subPath.c_str(), led.functionId.c_str(), static_cast<unsigned>(hsl));
  if (n <= 0 || n >= static_cast<int>(sizeof text)) return;
  char err[quarn::kErrorAreaSize] = "";
  QRequestHandle request;
  if (g_qapi.RequestOpen(&request, led.root.c_str(), err) < 0) return;
  if (g_qapi.RequestWrite(&request, text, n, err) >= 0) {
    const int64_t start = NowMs();
    char answer[512];
    while (!g_qapi.RequestEOF(&request, err)) {
      if (g_qapi.RequestReadNonBlock(&request, answer, sizeof answer, err) < 0 ||
          NowMs() - start > 1000)
        break;
    }
  }
  g_qapi.RequestClose(&request, nullptr);
}

void __cdecl Config(VisModule*) {}

int32_t __cdecl Init(VisModule*) {
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);
  FindLeds();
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
  const RECT frame =
      quarn::FrameAround(293, 117, kClientWidth, kClientHeight, kFormStyle, kFormExStyle);
  g_form = CreateWindowExA(kFormExStyle, "PlainForm", "Plain drawing", kFormStyle, frame.left,
                           frame.top, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                           nullptr, g_instance, nullptr);
  if (!g_form) return 1;
  g_display = CreateWindowExA(0, "PlainDisplay", nullptr, WS_CHILD | WS_VISIBLE, 3, 2, kWidth,
                              kHeight, g_form, nullptr, g_instance, nullptr);
  g_status = AsOurs("place")
                 ? CreateWindowExA(0, STATUSCLASSNAMEA, "",
                                   WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN, 0, 155,
                                   kClientWidth, 25, g_form, nullptr, g_instance, nullptr)
                 : CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                   g_form, nullptr, g_instance, nullptr);
  int edges[2] = {275, -1};
  SendMessageA(g_status, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
  if (AsOurs("font")) {
    g_font = quarn::CreateFormFont(false);
    SendMessageA(g_status, WM_SETFONT, reinterpret_cast<WPARAM>(g_font), FALSE);
  }
  const std::string count = quarn::LedCountText(static_cast<int64_t>(g_leds.size()));
  SendMessageA(g_status, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(count.c_str()));
  ShowWindow(g_form, SW_SHOW);
  UpdateWindow(g_form);
  g_lastFrameMs = NowMs();
  return 0;
}

int32_t __cdecl Render(VisModule* module) {
  quarn::ThePieces().BeginFrame();
  uint32_t hsl[kBars] = {};
  {
    quarn::PieceTimer timer(quarn::Piece::kBars);
    static const uint32_t kColours[kBars] = {0xFF0000, 0xFFFF00, 0x00FF00,
                                             0x00FFFF, 0x0000FF, 0xFF00FF};
    for (int b = 0; b < kBars; ++b) {
      // The band's loudest bin of the left channel, as a height.
      int peak = 0;
      for (int i = b * 96; i < (b + 1) * 96; ++i) {
        if (module->spectrumData[0][i] > peak) peak = module->spectrumData[0][i];
      }
      hsl[b] = static_cast<uint32_t>(b * 42) << 16 | 0xFF00u | static_cast<uint32_t>(peak);
      const int top = kHeight - peak * kHeight / 255;
      const int x0 = b * kWidth / kBars, x1 = (b + 1) * kWidth / kBars;
      for (int y = 0; y < kHeight; ++y) {
        uint32_t* row = &g_pixels[static_cast<size_t>(y) * kWidth];
        const uint32_t colour = y < top ? 0 : kColours[b];
        for (int x = x0; x < x1; ++x) row[x] = colour;
      }
    }
  }
  {
    quarn::PieceTimer timer(quarn::Piece::kDisplayPaint);
    InvalidateRect(g_display, nullptr, FALSE);
  }
  int64_t t0 = 0, t1 = 0;
  {
    quarn::PieceTimer timer(quarn::Piece::kWrites);
    t0 = NowMs();
    for (size_t i = 0; i < g_leds.size(); ++i) Write(g_leds[i], hsl[i % kBars]);
    t1 = NowMs();
  }
  quarn::PieceTimer timer(quarn::Piece::kStatusText);
  const int64_t now = NowMs();
  const std::string text = quarn::TimingText(t1 - t0, now - g_lastFrameMs);
  g_lastFrameMs = now;
  SendMessageA(g_status, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>(text.c_str()));
  return 0;
}

void __cdecl Quit(VisModule*) {
  const char* asOurs = std::getenv("PLAIN_VIS_AS_OURS");
  quarn::ThePieces().Report(asOurs && *asOurs ? (std::string("plain, as ours ") + asOurs).c_str()
                                              : "plain");
  if (g_form) DestroyWindow(g_form);
  g_form = g_display = g_status = nullptr;
  if (g_font) DeleteObject(g_font);
  g_font = nullptr;
  if (g_qapiLoaded) g_qapi.FreeAPI();
  g_leds.clear();
  // A later load of the DLL may sit elsewhere: its classes must not point in here.
  UnregisterClassA("PlainDisplay", g_instance);
  UnregisterClassA("PlainForm", g_instance);
}

char g_moduleDescription[] = "Plain drawing";
char g_libraryDescription[] = "Plain drawing, the yardstick of a frame";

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
