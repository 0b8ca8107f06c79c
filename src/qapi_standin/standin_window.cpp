// The stand-in's window, "Simulated Quarn-Color modules": every simulated module as a small
// panel with its serial, its luminosity and its LEDs as discs in their current colours. It
// lives on a thread of its own with its own message loop, so it needs no caller to pump
// messages, and it repaints at most 60 times a second, only when a write marked it: a request
// never waits for it.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "qapi_standin/standin.h"
#include "qapi_standin/standin_view.h"
#include "win32/window_object.h"

namespace quarn::standin {

namespace {

constexpr char kClass[] = "QuarnStandInModules";
constexpr char kCaption[] = "Simulated Quarn-Color modules";
constexpr UINT kRepaintMs = 16;  // about 60 times a second
constexpr int kPanelsPerRow = 4, kPanelWidth = 150, kPanelHeight = 96, kDisc = 18, kGap = 6;
constexpr int kDiscsPerRow = 6;
// Below the plug-in's window, at its left edge.
constexpr int kLeft = 293, kTop = 340;

HINSTANCE g_module = nullptr;

class StandInWindow final : public StandInView {
 public:
  // Made where the hub is registered, with the stand-in's lock held: the layout is taken here,
  // so the new thread needs the lock only once it paints.
  explicit StandInWindow(ViewSnapshot snapshot)
      : snapshot_(std::move(snapshot)),
        modules_(static_cast<int>(snapshot_().size())),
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
    const int modules = modules_;
    const int columns = std::clamp(modules, 1, kPanelsPerRow);
    const int rows = std::max(1, (modules + kPanelsPerRow - 1) / kPanelsPerRow);
    constexpr DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame = {0, 0, columns * kPanelWidth + kGap, rows * kPanelHeight + kGap};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    window_ = CreateWindowExA(0, kClass, kCaption, style, kLeft, kTop, frame.right - frame.left,
                              frame.bottom - frame.top, nullptr, nullptr, g_module, this);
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
        return 0;
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (self) self->Paint(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
      }
      case WM_ERASEBKGND:
        return 1;  // the paint covers every pixel
      case WM_DESTROY:
        if (self) self->window_ = nullptr;
        PostQuitMessage(0);  // closed by the user: the thread ends, the stand-in goes on
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
  }

  // Painted into a bitmap first, then shown at once, so it never flickers.
  void Paint(HWND hwnd, HDC dc) {
    RECT client;
    GetClientRect(hwnd, &client);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    FillRect(memory, &client, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ oldFont = SelectObject(memory, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(memory, TRANSPARENT);
    const std::vector<ViewModule> modules = snapshot_();
    for (size_t i = 0; i < modules.size(); ++i) {
      const ViewModule& m = modules[i];
      const int x = kGap + static_cast<int>(i % kPanelsPerRow) * kPanelWidth;
      const int y = kGap + static_cast<int>(i / kPanelsPerRow) * kPanelHeight;
      RECT panel = {x, y, x + kPanelWidth - kGap, y + kPanelHeight - kGap};
      FillRect(memory, &panel, GetSysColorBrush(COLOR_WINDOW));
      FrameRect(memory, &panel, GetSysColorBrush(COLOR_BTNSHADOW));
      SetTextColor(memory, GetSysColor(COLOR_WINDOWTEXT));
      TextOutA(memory, x + 6, y + 4, m.serial.c_str(), static_cast<int>(m.serial.size()));
      const std::string detail =
          "luminosity " + std::to_string(m.luminosity) + (m.hub.empty() ? "" : ", via " + m.hub);
      TextOutA(memory, x + 6, y + 20, detail.c_str(), static_cast<int>(detail.size()));
      for (size_t k = 0; k < m.leds.size(); ++k) {
        const int dx = x + 8 + static_cast<int>(k % kDiscsPerRow) * (kDisc + 4);
        const int dy = y + 40 + static_cast<int>(k / kDiscsPerRow) * (kDisc + 4);
        HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(m.leds[k].screenColour));
        HGDIOBJ oldBrush = SelectObject(memory, brush);
        HGDIOBJ oldPen = SelectObject(memory, GetStockObject(BLACK_PEN));
        Ellipse(memory, dx, dy, dx + kDisc, dy + kDisc);
        SelectObject(memory, oldPen);
        SelectObject(memory, oldBrush);
        DeleteObject(brush);
      }
    }
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, oldFont);
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
  }

  ViewSnapshot snapshot_;
  const int modules_;
  std::atomic<bool> dirty_{true};
  HANDLE ready_ = nullptr;
  HANDLE thread_ = nullptr;
  DWORD threadId_ = 0;
  HWND window_ = nullptr;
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
