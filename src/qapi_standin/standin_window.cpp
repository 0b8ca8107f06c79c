// The stand-in's window, "Simulated Quarn-Color modules": every simulated module as a small
// panel with its serial, its luminosity and its LEDs as discs in their current colours. It
// lives on a thread of its own with its own message loop, so it needs no caller to pump
// messages, and it repaints at most 60 times a second, only when a write marked it: a request
// never waits for it. It lies on the screen's work area whatever the number of modules: when
// its panels do not fit there, it scrolls, and it can be resized and maximised.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "qapi_standin/standin.h"
#include "qapi_standin/standin_layout.h"
#include "qapi_standin/standin_view.h"
#include "win32/window_object.h"

namespace quarn::standin {

namespace {

constexpr char kClass[] = "QuarnStandInModules";
constexpr char kCaption[] = "Simulated Quarn-Color modules";
constexpr UINT kRepaintMs = 16;  // about 60 times a second
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
// Below the plug-in's window, at its left edge; moved clear of it once it shows.
constexpr int kLeft = 293, kTop = 340;
const char kPluginCaption[] = "Quarnwick plug-in for WinAmp";
constexpr int kPluginLookTicks = 600;  // about ten seconds: the plug-in's start takes about one
constexpr int kScrollLine = 22;        // a row of discs

HINSTANCE g_module = nullptr;

std::vector<size_t> LedCounts(const std::vector<ViewModule>& modules) {
  std::vector<size_t> counts;
  counts.reserve(modules.size());
  for (const ViewModule& m : modules) counts.push_back(m.leds.size());
  return counts;
}

// The narrowest client area whose caption shows whole: the text in the caption font, the icon
// and the three buttons a caption with a minimise box has.
int CaptionWidth() {
  NONCLIENTMETRICSA metrics = {};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return 0;
  HFONT font = CreateFontIndirectA(&metrics.lfCaptionFont);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE text = {};
  GetTextExtentPoint32A(dc, kCaption, static_cast<int>(sizeof kCaption - 1), &text);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  RECT frame = {0, 0, 0, 0};
  AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
  constexpr int kMargins = 16;
  return text.cx + GetSystemMetrics(SM_CXSMICON) + 3 * GetSystemMetrics(SM_CXSIZE) + kMargins -
         (frame.right - frame.left);
}

// The work area, within the screen as it is now: after the screen's size changed, the work area
// the system keeps may still be the earlier screen's for a while.
RECT WorkArea() {
  const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT work = screen;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  RECT both = {};
  return IntersectRect(&both, &work, &screen) ? both : screen;
}

// The window's outer size for a client area of this size.
SIZE FrameSize(int width, int height) {
  RECT frame = {0, 0, width, height};
  AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
  return {frame.right - frame.left, frame.bottom - frame.top};
}

// The window's outer size for the layout: all of it where the work area has room, else as much
// as the work area holds, with a scroll bar for each side that does not fit.
SIZE WindowSize(const ModulesLayout& layout) {
  const RECT work = WorkArea();
  const SIZE frame = FrameSize(0, 0);
  const int roomX = work.right - work.left - frame.cx, roomY = work.bottom - work.top - frame.cy;
  int width = layout.width, height = layout.height;
  bool across = width > roomX, down = height > roomY;
  if (down) width += GetSystemMetrics(SM_CXVSCROLL);
  if (across) height += GetSystemMetrics(SM_CYHSCROLL);
  if (!across && width > roomX) height += GetSystemMetrics(SM_CYHSCROLL);  // the bar made it
  if (!down && height > roomY) width += GetSystemMetrics(SM_CXVSCROLL);
  return {std::min(width, roomX) + frame.cx, std::min(height, roomY) + frame.cy};
}

// The modules laid out for the room the screen's work area has for the window's client area.
ModulesLayout LayOutOnScreen(const std::vector<size_t>& leds, int captionWidth) {
  const RECT work = WorkArea();
  const SIZE frame = WindowSize(ModulesLayout{});
  return LayOutModules(leds, captionWidth, work.right - work.left - frame.cx,
                       work.bottom - work.top - frame.cy);
}

Box BoxOf(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// Where a window of this size goes from `at`: moved up and left as far as it must to stay on
// the work area, and clear of the plug-in's window `plugin` (if given) where the work area has
// room for both.
POINT OnScreen(POINT at, SIZE size, const RECT* plugin = nullptr) {
  const Box work = BoxOf(WorkArea());
  const Box window = {at.x, at.y, at.x + size.cx, at.y + size.cy};
  const Box placed = PlaceBeside(
      window, work, plugin ? BoxOf(*plugin) : Box{work.left, work.top, work.left, work.top});
  return {placed.left, placed.top};
}

class StandInWindow final : public StandInView {
 public:
  // Made where the hub is registered, with the stand-in's lock held: the layout is taken here,
  // so the new thread needs the lock only once it paints.
  explicit StandInWindow(ViewSnapshot snapshot)
      : snapshot_(std::move(snapshot)),
        captionWidth_(CaptionWidth()),
        layout_(LayOutOnScreen(LedCounts(snapshot_()), captionWidth_)),
        ready_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    thread_ = CreateThread(nullptr, 0, Main, this, 0, &threadId_);
    if (thread_) WaitForSingleObject(ready_, INFINITE);
  }
  StandInWindow(const StandInWindow&) = delete;
  StandInWindow& operator=(const StandInWindow&) = delete;
  ~StandInWindow() override {
    if (thread_) {
      // The thread's queue exists before it says it is ready, so the message arrives.
      PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
    }
    CloseHandle(ready_);
  }
  void Changed() override { dirty_ = true; }

 private:
  static DWORD WINAPI Main(void* self) {
    static_cast<StandInWindow*>(self)->Loop();
    return 0;
  }

  void Loop() {
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // this thread's message queue
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = g_module;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kClass;
    RegisterClassA(&wc);
    const SIZE size = WindowSize(layout_);
    const POINT at = OnScreen({kLeft, kTop}, size);
    window_ = CreateWindowExA(0, kClass, kCaption, kStyle, at.x, at.y, size.cx, size.cy, nullptr,
                              nullptr, g_module, this);
    // Shown by the time the registration returns. Painting takes the stand-in's lock, which
    // the registration holds until then; WM_PAINT comes only from the loop below, after it.
    if (window_) {
      ShowWindow(window_, SW_SHOWNOACTIVATE);
      SetTimer(window_, 1, kRepaintMs, nullptr);
    }
    SetEvent(ready_);
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    UnregisterClassA(kClass, g_module);
  }

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = WindowObject<StandInWindow>(hwnd, msg, lp);
    switch (msg) {
      case WM_TIMER:
        if (self && self->dirty_.exchange(false)) InvalidateRect(hwnd, nullptr, FALSE);
        if (self) self->ClearOfThePlugIn(hwnd);
        return 0;
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        const ModulesLayout painted = self ? self->Paint(hwnd, dc) : ModulesLayout{};
        EndPaint(hwnd, &ps);
        if (self) self->Fit(hwnd, painted);
        return 0;
      }
      case WM_ERASEBKGND:
        return 1;  // the paint covers every pixel
      case WM_SIZE:
        if (self) self->ShowScrollBars(hwnd);
        return 0;
      case WM_HSCROLL:
      case WM_VSCROLL:
        if (self) self->Scroll(hwnd, msg == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wp));
        return 0;
      case WM_MOUSEWHEEL:
        if (self) {
          const int lines = -GET_WHEEL_DELTA_WPARAM(wp) * 3 / WHEEL_DELTA;
          self->ScrollBy(hwnd, SB_VERT, lines * kScrollLine);
        }
        return 0;
      case WM_DESTROY:
        if (self) self->window_ = nullptr;
        PostQuitMessage(0);  // closed by the user: the thread ends, the stand-in goes on
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
  }

  // Grown or shrunk to the layout just painted: modules may appear after the window opened. A
  // maximised window keeps its size, and scrolls.
  void Fit(HWND hwnd, const ModulesLayout& layout) {
    if (layout.width == layout_.width && layout.height == layout_.height) return;
    layout_ = layout;
    if (!IsZoomed(hwnd)) {
      const SIZE size = WindowSize(layout_);
      RECT now = {};
      GetWindowRect(hwnd, &now);
      const POINT at = OnScreen({now.left, now.top}, size, plugin_ ? &pluginRect_ : nullptr);
      SetWindowPos(hwnd, nullptr, at.x, at.y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowScrollBars(hwnd);
  }

  // Once the plug-in's window shows (it opens after the hub is registered), this one moves
  // clear of it if the work area has room for both.
  void ClearOfThePlugIn(HWND hwnd) {
    if (plugin_ || lookTicks_ >= kPluginLookTicks) return;
    ++lookTicks_;
    HWND plugin = FindWindowA(nullptr, kPluginCaption);
    DWORD process = 0;
    if (plugin) GetWindowThreadProcessId(plugin, &process);
    if (!plugin || process != GetCurrentProcessId() || !IsWindowVisible(plugin)) return;
    plugin_ = plugin;
    GetWindowRect(plugin, &pluginRect_);
    if (IsZoomed(hwnd) || IsIconic(hwnd)) return;
    RECT now = {};
    GetWindowRect(hwnd, &now);
    const POINT at =
        OnScreen({now.left, now.top}, {now.right - now.left, now.bottom - now.top}, &pluginRect_);
    if (at.x != now.left || at.y != now.top)
      SetWindowPos(hwnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // The scroll bars for the part of the layout the client area shows; none where all of it
  // shows.
  void ShowScrollBars(HWND hwnd) {
    RECT client = {};
    GetClientRect(hwnd, &client);
    for (const int bar : {SB_HORZ, SB_VERT}) {
      const int extent = bar == SB_HORZ ? layout_.width : layout_.height;
      const int page = bar == SB_HORZ ? client.right : client.bottom;
      int& at = bar == SB_HORZ ? scroll_.x : scroll_.y;
      at = std::max(0, std::min(at, extent - static_cast<int>(page)));
      SCROLLINFO info = {};
      info.cbSize = sizeof info;
      info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
      info.nMax = extent - 1;
      info.nPage = static_cast<UINT>(std::max(0, page));
      info.nPos = at;
      SetScrollInfo(hwnd, bar, &info, TRUE);
    }
    InvalidateRect(hwnd, nullptr, FALSE);
  }

  // A scroll bar's action: where it takes the view, which ScrollBy keeps on the layout.
  void Scroll(HWND hwnd, int bar, WORD code) {
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(hwnd, bar, &info);
    const int at = bar == SB_HORZ ? scroll_.x : scroll_.y;
    const int page = static_cast<int>(info.nPage);
    int to = at;
    switch (code) {
      case SB_LINEUP:
        to = at - kScrollLine;
        break;
      case SB_LINEDOWN:
        to = at + kScrollLine;
        break;
      case SB_PAGEUP:
        to = at - page;
        break;
      case SB_PAGEDOWN:
        to = at + page;
        break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION:
        to = info.nTrackPos;
        break;
      case SB_TOP:
        to = 0;
        break;
      case SB_BOTTOM:
        to = info.nMax;
        break;
      default:
        return;
    }
    ScrollBy(hwnd, bar, to - at);
  }
  void ScrollBy(HWND hwnd, int bar, int by) {
    int& at = bar == SB_HORZ ? scroll_.x : scroll_.y;
    at += by;
    ShowScrollBars(hwnd);  // clamps it to the layout
  }

  // Painted into a bitmap first, then shown at once, so it never flickers. Returns the layout
  // of the modules as painted.
  ModulesLayout Paint(HWND hwnd, HDC dc) {
    RECT client;
    GetClientRect(hwnd, &client);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    FillRect(memory, &client, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ oldFont = SelectObject(memory, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(memory, TRANSPARENT);
    const std::vector<ViewModule> modules = snapshot_();
    ModulesLayout layout = LayOutOnScreen(LedCounts(modules), captionWidth_);
    // The part of the layout the scroll bars show.
    SetViewportOrgEx(memory, -scroll_.x, -scroll_.y, nullptr);
    for (size_t i = 0; i < modules.size(); ++i) {
      const ViewModule& m = modules[i];
      const Box& box = layout.panels[i];
      RECT panel = {box.left, box.top, box.right, box.bottom};
      FillRect(memory, &panel, GetSysColorBrush(COLOR_WINDOW));
      FrameRect(memory, &panel, GetSysColorBrush(COLOR_BTNSHADOW));
      SetTextColor(memory, GetSysColor(COLOR_WINDOWTEXT));
      // The texts are cut at the panel's edge, as its discs are kept inside it.
      RECT textArea = {box.left + kTextLeft, box.top + kSerialTop, box.right - 2, box.bottom - 2};
      const auto measure = [memory](const std::string& text) {
        SIZE size = {};
        GetTextExtentPoint32A(memory, text.c_str(), static_cast<int>(text.size()), &size);
        return static_cast<int>(size.cx);
      };
      const std::string serial =
          CutToFit(m.serial, static_cast<int>(textArea.right - textArea.left), measure);
      DrawTextA(memory, serial.c_str(), static_cast<int>(serial.size()), &textArea,
                DT_SINGLELINE | DT_NOPREFIX);
      const std::string detail =
          "luminosity " + std::to_string(m.luminosity) + (m.hub.empty() ? "" : ", via " + m.hub);
      textArea.top = box.top + kDetailTop;
      DrawTextA(memory, detail.c_str(), static_cast<int>(detail.size()), &textArea,
                DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
      for (size_t k = 0; k < m.leds.size(); ++k) {
        const Box& disc = layout.discs[i][k];
        HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(m.leds[k].screenColour));
        HGDIOBJ oldBrush = SelectObject(memory, brush);
        HGDIOBJ oldPen = SelectObject(memory, GetStockObject(BLACK_PEN));
        Ellipse(memory, disc.left, disc.top, disc.right, disc.bottom);
        SelectObject(memory, oldPen);
        SelectObject(memory, oldBrush);
        DeleteObject(brush);
      }
    }
    SetViewportOrgEx(memory, 0, 0, nullptr);
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, oldFont);
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return layout;
  }

  ViewSnapshot snapshot_;
  const int captionWidth_;
  ModulesLayout layout_;  // the one the window's size was made for
  std::atomic<bool> dirty_{true};
  HANDLE ready_ = nullptr;
  HANDLE thread_ = nullptr;
  DWORD threadId_ = 0;
  HWND window_ = nullptr;
  struct {
    int x = 0, y = 0;
  } scroll_;               // the layout's point at the client area's top-left corner
  HWND plugin_ = nullptr;  // the plug-in's window, once found
  RECT pluginRect_ = {};
  int lookTicks_ = 0;
};

std::unique_ptr<StandInView> OpenWindow(ViewSnapshot snapshot) {
  return std::make_unique<StandInWindow>(std::move(snapshot));
}

}  // namespace

}  // namespace quarn::standin

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    quarn::standin::g_module = instance;
    DisableThreadLibraryCalls(instance);
    char path[MAX_PATH] = "";
    const DWORD n = GetModuleFileNameA(instance, path, MAX_PATH);
    std::string folder(path, n < MAX_PATH ? n : 0);
    folder = folder.substr(0, folder.find_last_of("\\/") + 1);
    quarn::standin::SetSettingsPath(folder + quarn::standin::kSettingsFile);
    quarn::standin::SetViewFactory(quarn::standin::OpenWindow);
  }
  return TRUE;
}
