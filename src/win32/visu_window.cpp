#include "win32/visu_window.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

#include "win32/form_layout.h"
#include "win32/frame_pieces.h"
#include "win32/top_down_bitmap.h"
#include "win32/window_object.h"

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
#ifdef QUARN_FRAME_PIECES
  ThePieces().Report("ours");
#endif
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
}

void TVisuWindow::DrawFrame(const SpectrumData& spectrum, LedSink& leds, bool firstFrame) {
#ifdef QUARN_FRAME_PIECES
  // What the frame's other pieces leave of its time is the bars': analysis, bitmap, texts.
  // The first frame is drawn by Init, not by a Render: it belongs to no frame.
  if (!firstFrame) ThePieces().BeginFrame();
  PieceTimer bars(Piece::kBars);
  TimedLeds timed(leds);
  visualizer_.DrawFrame(spectrum, timed, firstFrame);
#else
  visualizer_.DrawFrame(spectrum, leds, firstFrame);
#endif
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
  QUARN_PIECE(kStatusText);
  SendMessageA(statusBar_, SB_SETTEXTA, static_cast<WPARAM>(panel),
               reinterpret_cast<LPARAM>(text.c_str()));
  // Painted now rather than left to a later WM_PAINT: the host renders only when no message
  // is waiting, so a pending paint would cost a whole frame.
  UpdateWindow(statusBar_);
}

void TVisuWindow::BitmapChanged(const ChangedColumns& changed) {
  QUARN_PIECE(kDisplayPaint);
  // A display with a part to paint (uncovered, say) is painted whole, now.
  if (GetUpdateRect(display_, nullptr, FALSE)) {
    UpdateWindow(display_);
    return;
  }
  // Otherwise only the columns the frame painted, straight onto the display's DC: a WM_PAINT
  // round trip costs more than the drawing.
  if (HDC dc = GetDC(display_)) {
    for (int32_t i = 0; i < changed.count; ++i)
      PaintColumns(dc, changed.columns[i].x0, changed.columns[i].x1);
    ReleaseDC(display_, dc);
  }
}

void TVisuWindow::PaintBevel(HDC dc) const {
  RECT r = kBevel;
  DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
}

void TVisuWindow::PaintColumns(HDC dc, int32_t x0, int32_t x1) {
  const Raster& bitmap = visualizer_.Bitmap();
  const int32_t w = bitmap.Width(), h = bitmap.Height();
  x0 = std::max(x0, 0);
  x1 = std::min(x1, w);
  if (x0 >= x1 || h <= 0) return;
  dib_.resize(bitmap.Pixels().size());
  const uint32_t* from = bitmap.Pixels().data();
  {
    QUARN_PIECE(kConversion);
    for (int32_t y = 0; y < h; ++y) {
      const size_t row = static_cast<size_t>(y) * static_cast<size_t>(w);
      for (size_t i = row + static_cast<size_t>(x0); i < row + static_cast<size_t>(x1); ++i)
        dib_[i] = ScreenColourToRgb(from[i]);
    }
  }
  const BITMAPINFO info = TopDownBitmapInfo(w, h);
  SetDIBitsToDevice(dc, x0, 0, static_cast<DWORD>(x1 - x0), static_cast<DWORD>(h), x0, 0, 0,
                    static_cast<UINT>(h), dib_.data(), &info, DIB_RGB_COLORS);
}

void TVisuWindow::PaintDisplay(HDC dc) {
  const Raster& bitmap = visualizer_.Bitmap();
  RECT client;
  GetClientRect(display_, &client);
  const int w = bitmap.Width(), h = bitmap.Height();
  PaintColumns(dc, 0, w);
  // Whatever the bitmap does not cover shows the form's colour.
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  RECT right = {w, 0, client.right, client.bottom}, below = {0, h, w, client.bottom};
  if (right.left < right.right) FillRect(dc, &right, face);
  if (below.top < below.bottom) FillRect(dc, &below, face);
}

LRESULT CALLBACK TVisuWindow::FormProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = WindowObject<TVisuWindow>(hwnd, msg, lp);
  switch (msg) {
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
      if (self) self->form_ = nullptr;
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT CALLBACK TVisuWindow::DisplayProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = WindowObject<TVisuWindow>(hwnd, msg, lp);
  switch (msg) {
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
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace quarn
