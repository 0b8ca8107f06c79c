#include "win32/visu_window.h"

#include <commctrl.h>

#include <stdexcept>

#include "win32/form_layout.h"
#include "win32/status_bar_cache.h"
#include "win32/top_down_bitmap.h"

namespace quarn {

const char kVisuWindowCaption[] = "Quarnwick plug-in for WinAmp";
const char kVisuWindowClass[] = "TVisuWindow";
const char kDisplayClass[] = "QuarnwickDisplay";

namespace {

// Designed geometry, in pixels at 96 DPI.
constexpr int kLeft = 293, kTop = 117, kClientWidth = 383, kClientHeight = 180;
constexpr RECT kBevel = {1, -6, 1 + 380, -6 + 160};
constexpr int kDisplayLeft = 3, kDisplayTop = 2, kDisplayWidth = 375, kDisplayHeight = 150;
constexpr int kStatusTop = 155, kStatusHeight = 25;
// The first panel's right edge; the second panel (designed 50 wide) reaches the window's edge.
constexpr int kFirstPanelWidth = 275;

// Dialog border without border icons: a caption, no system menu, no sizing border.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;

}  // namespace

TVisuWindow::TVisuWindow(HINSTANCE instance, TickClock clock)
    : instance_(instance), visualizer_(*this, clock) {
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);
  if (!EnsureWindowClass(instance, kVisuWindowClass, FormProc, GetSysColorBrush(COLOR_BTNFACE)) ||
      !EnsureWindowClass(instance, kDisplayClass, DisplayProc, nullptr)) {
    throw std::runtime_error(LastErrorText("registering the visualizer window class"));
  }
  font_ = CreateFormFont(false);
  const RECT frame = FrameAround(kLeft, kTop, kClientWidth, kClientHeight, kStyle, kExStyle);
  // No owner and no parent: the visualizer is a top-level window of its own.
  form_ = CreateWindowExA(kExStyle, kVisuWindowClass, kVisuWindowCaption, kStyle, frame.left,
                          frame.top, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                          nullptr, instance, this);
  if (!form_) {
    const std::string error = LastErrorText("creating the visualizer window");
    DeleteObject(font_);
    throw std::runtime_error(error);
  }
  ShowWindow(form_, SW_SHOW);
  UpdateWindow(form_);
}

TVisuWindow::~TVisuWindow() {
  if (form_) {
    ShowWindow(form_, SW_HIDE);
    DestroyWindow(form_);
  }
  if (font_) DeleteObject(font_);
}

void TVisuWindow::CreateControls(HWND form) {
  display_ =
      CreateWindowExA(0, kDisplayClass, nullptr, WS_CHILD | WS_VISIBLE, kDisplayLeft, kDisplayTop,
                      kDisplayWidth, kDisplayHeight, form, nullptr, instance_, this);
  statusBar_ = CreateWindowExA(
      0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN, 0,
      kStatusTop, kClientWidth, kStatusHeight, form, nullptr, instance_, nullptr);
  if (!display_ || !statusBar_) throw std::runtime_error(LastErrorText("creating the controls"));
  // Right edges of the panels; -1: the last one reaches the window's edge.
  int edges[kPanels] = {kFirstPanelWidth, -1};
  SendMessageA(statusBar_, SB_SETPARTS, kPanels, reinterpret_cast<LPARAM>(edges));
  SendMessageA(statusBar_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  timingPanelCache_ = std::make_unique<StatusBarCache>(statusBar_, kTimingPanel);
}

void TVisuWindow::DrawFrame(const SpectrumData& spectrum, LedSink& leds, bool firstFrame) {
  visualizer_.DrawFrame(spectrum, leds, firstFrame);
}

int32_t TVisuWindow::DisplayWidth() const {
  RECT r;
  return GetClientRect(display_, &r) ? r.right : 0;
}

int32_t TVisuWindow::DisplayHeight() const {
  RECT r;
  return GetClientRect(display_, &r) ? r.bottom : 0;
}

void TVisuWindow::SetPanelText(int32_t panel, const std::string& text) {
  // The status bar's themed repaint costs milliseconds, so a text that is already shown is
  // not sent again.
  if (panel >= 0 && panel < kPanels) {
    if (panelTexts_[panel] == text) return;
    panelTexts_[panel] = text;
  }
  SendMessageA(statusBar_, SB_SETTEXTA, static_cast<WPARAM>(panel),
               reinterpret_cast<LPARAM>(text.c_str()));
  // Painted now rather than left to a later WM_PAINT: the host renders only when no message
  // is waiting, so a pending paint would cost a whole frame.
  UpdateWindow(statusBar_);
}

void TVisuWindow::BitmapChanged() {
  // Drawn straight onto the display's DC: a WM_PAINT round trip costs more than the drawing.
  if (HDC dc = GetDC(display_)) {
    PaintDisplay(dc);
    ReleaseDC(display_, dc);
    ValidateRect(display_, nullptr);  // all of it is current now
  }
}

void TVisuWindow::PaintBevel(HDC dc) const {
  RECT r = kBevel;
  DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
}

void TVisuWindow::PaintDisplay(HDC dc) {
  const Raster& bitmap = visualizer_.Bitmap();
  RECT client;
  GetClientRect(display_, &client);
  const int w = bitmap.Width(), h = bitmap.Height();
  if (w > 0 && h > 0) {
    dib_.resize(bitmap.Pixels().size());
    for (size_t i = 0; i < dib_.size(); ++i) dib_[i] = ScreenColourToRgb(bitmap.Pixels()[i]);
    const BITMAPINFO info = TopDownBitmapInfo(w, h);
    SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, 0, h, dib_.data(), &info, DIB_RGB_COLORS);
  }
  // Whatever the bitmap does not cover shows the form's colour.
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  RECT right = {w, 0, client.right, client.bottom}, below = {0, h, w, client.bottom};
  if (right.left < right.right) FillRect(dc, &right, face);
  if (below.top < below.bottom) FillRect(dc, &below, face);
}

LRESULT CALLBACK TVisuWindow::FormProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<TVisuWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_NCCREATE: {
      self = static_cast<TVisuWindow*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      break;
    }
    case WM_CREATE:
      try {
        self->CreateControls(hwnd);
        self->visualizer_.FormCreate();
      } catch (...) {
        return -1;  // CreateWindowEx then fails and the constructor reports it
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (self) self->PaintBevel(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_CLOSE:
      // As a form closes by default: it is hidden and lives on until the plug-in stops.
      ShowWindow(hwnd, SW_HIDE);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      if (self) self->form_ = nullptr;
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT CALLBACK TVisuWindow::DisplayProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<TVisuWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_NCCREATE:
      SetWindowLongPtrA(
          hwnd, GWLP_USERDATA,
          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams));
      break;
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_PAINT:
    case WM_PRINTCLIENT: {
      PAINTSTRUCT ps;
      HDC dc = msg == WM_PAINT ? BeginPaint(hwnd, &ps) : reinterpret_cast<HDC>(wp);
      if (self) self->PaintDisplay(dc);
      if (msg == WM_PAINT) EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_NCDESTROY:
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace quarn
