/*
 * Runs a visualization module on a thread of its own and gathers what happened into a RunReport.
 * RunVisualization creates the player window, starts VisThread and pumps messages until it ends.
 * Run loads the plug-in, then repeats Init, RunFrames and Quit for each cycle; RunFrames either
 * dispatches a message or renders a frame on each pass. The report is shared by pointer without a
 * lock, since the vis thread alone writes it until it has ended. The stop flag is atomic, so
 * RequestStop may be called from another thread; a new run clears it.
 */
#include "host/vis_runner.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "host/late_period.h"
#include "host/plugin_library.h"
#include "host/screenshot.h"
#include "win32/performance_clock.h"

namespace quarn {

namespace {

std::atomic<bool> g_stop{false};

std::string WindowText(HWND w) {
  char text[512] = "";
  GetWindowTextA(w, text, sizeof text);
  return text;
}

std::string StatusText(HWND bar, int part) {
  const LRESULT length = SendMessageA(bar, SB_GETTEXTLENGTHA, static_cast<WPARAM>(part), 0);
  // The low word is the text length; the extra character holds the terminator, which the last
  // resize cuts off.
  std::string text(static_cast<size_t>(LOWORD(length)) + 1, '\0');
  SendMessageA(bar, SB_GETTEXTA, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(&text[0]));
  text.resize(std::strlen(text.c_str()));
  return text;
}

HWND StatusBarOf(HWND window) { return FindWindowExA(window, nullptr, STATUSCLASSNAMEA, nullptr); }

// The hidden main window that stands for the player's, handed to the plug-in.
HWND CreatePlayerWindow() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "QuarnhostPlayer";
  RegisterClassA(&wc);
  return CreateWindowExA(0, wc.lpszClassName, "quarnhost", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                         nullptr, nullptr, wc.hInstance, nullptr);
}

// Borrowed pointers to objects in RunVisualization and its caller, which outlive the thread
// because RunVisualization waits for it.
struct VisThreadArgs {
  const RunSettings* settings;
  const SpectrumSource* source;
  HWND playerWindow;
  RunReport* report;
};

// The stand-in's window of simulated modules, when it shows one in this process.
HWND StandInWindow() {
  HWND w = FindWindowA(nullptr, "Simulated Quarn-Color modules");
  DWORD process = 0;
  if (w) GetWindowThreadProcessId(w, &process);
  // The caption search covers every process, so a window of another host must be ruled out.
  return w && process == GetCurrentProcessId() && IsWindowVisible(w) ? w : nullptr;
}

// The plug-in's window; with the stand-in's window of modules at its right when there is one.
bool SaveWindowPng(HWND window, const std::string& path, std::string& error,
                   POINT* origin = nullptr) {
  Image image;
  POINT client;
  std::string why;
  bool ok = CaptureWindow(window, image, client, why);
  if (HWND modules = ok ? StandInWindow() : nullptr) {
    Image right;
    POINT ignored;
    // A failed capture of the modules leaves the plug-in's picture alone. The plug-in stays at x =
    // 0, so client holds for the joined picture too.
    if (CaptureWindow(modules, right, ignored, why)) image = SideBySide(image, right, 8, 0x202020);
  }
  if (!ok || !SavePng(image, path, why)) {
    error = "screenshot " + path + ": " + why;
    return false;
  }
  if (origin) *origin = client;
  return true;
}

// The window class a message went to and the message's name, e.g. "msctls_statusbar32 WM_PAINT".
std::string MessageTarget(const MSG& msg) {
  char cls[256] = "";
  // Thread messages have no window; one destroyed while handling its message ends up with the same
  // label.
  if (!msg.hwnd || !GetClassNameA(msg.hwnd, cls, sizeof cls)) std::strcpy(cls, "(thread)");
  char name[16];
  if (msg.message == WM_PAINT) {
    std::strcpy(name, "WM_PAINT");
  } else if (msg.message == WM_TIMER) {
    std::strcpy(name, "WM_TIMER");
  } else {
    std::snprintf(name, sizeof name, "0x%04X", msg.message);
  }
  return std::string(cls) + " " + name;
}

// Times a call that returns a value; a void call has to be given one, as the Quit call does with a
// trailing 0.
template <typename Call>
auto Timed(DurationStats& stats, Call call) {
  const int64_t start = PerformanceCounterMicroseconds();
  auto result = call();
  stats.Add(PerformanceCounterMicroseconds() - start);
  return result;
}

// One cycle's frames: the loop of the player's vis thread, until the clip, the frame limit
// or the plug-in ends it. False when the plug-in asked to stop.
bool RunFrames(const VisThreadArgs& a, VisModule* m, bool firstCycle, bool lastCycle) {
  const RunSettings& s = *a.settings;
  RunReport& r = *a.report;
  const int64_t maxMs = s.maxMs >= 0 ? s.maxMs : a.source->durationMs;
  std::vector<std::pair<int64_t, std::string>> snapshots =
      firstCycle ? s.snapshots : decltype(s.snapshots){};
  // Sorted by time so that one forward index suffices.
  std::sort(snapshots.begin(), snapshots.end());
  size_t nextSnapshot = 0;
  const ULONGLONG start = GetTickCount64();
  HWND window = nullptr;
  int64_t frames = 0;
  int64_t lastRenderStart = 0, lastRenderEnd = 0;
  std::string lastTimingText;
  bool going = true;
  while (!g_stop) {
    MSG msg;
    const int64_t peekStart = PerformanceCounterMicroseconds();
    // A frame is due only when the queue is empty, and each pass ends in the Sleep below: with a
    // delay of 25 ms and two messages waiting, at least 75 ms of sleep lie between two frames.
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // WM_QUIT ends this cycle but leaves going true, so a later cycle still runs.
      if (msg.message == WM_QUIT) break;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      const int64_t took = PerformanceCounterMicroseconds() - peekStart;
      r.frameCosts.Dispatched(MessageTarget(msg), took);
    } else {
      const int64_t position = static_cast<int64_t>(GetTickCount64() - start);
      if ((s.maxFrames >= 0 && frames >= s.maxFrames) || position >= maxMs) break;
      // The spectrum is fetched ahead by the module's latency: position 1000 with latency 50 asks
      // for 1050.
      a.source->fill(position + m->latencyMs, m->spectrumData);
      // The first frame after Init waits for discovery's answers: it is counted on its own.
      const int64_t renderStart = PerformanceCounterMicroseconds();
      if (frames > 0) {
        ++r.periods;
        const int32_t delay = s.delayMs >= 0 ? s.delayMs : m->delayMs;
        if (IsLatePeriod(renderStart - lastRenderStart, delay)) {
          if (++r.latePeriods == 1) r.firstLateFrame = frames;
          r.lastLateFrame = frames;
        }
        r.betweenRenders.Add(renderStart - lastRenderEnd);
      }
      lastRenderStart = renderStart;
      const int32_t result = m->Render(m);
      lastRenderEnd = PerformanceCounterMicroseconds();
      const int64_t renderTime = lastRenderEnd - renderStart;
      (frames == 0 ? r.firstRenderTimes : r.renderTimes).Add(renderTime);
      ++frames;
      ++r.frames;
      // Looked up after Render and again whenever the window is gone, so a window that appears
      // late or is recreated is still found.
      if (!window || !IsWindow(window)) window = FindThreadWindow(GetCurrentThreadId()).handle;
      bool textChanged = false;
      if (HWND bar = window ? StatusBarOf(window) : nullptr) {
        std::string text = StatusText(bar, 1);
        // A themed status bar repaints in milliseconds, so Render is also timed apart by
        // whether the frame changed the text.
        textChanged = text != lastTimingText;
        // frames is already incremented here, so this leaves out the first frame.
        if (frames > 1)
          (textChanged ? r.renderTimesTextChanged : r.renderTimesTextKept).Add(renderTime);
        lastTimingText = text;
        r.timing.Add(text);
        r.timingTexts.push_back(text);
        if (r.timingTexts.size() > RunReport::kKeptTexts) r.timingTexts.pop_front();
      }
      r.frameCosts.Rendered(renderTime, textChanged);
      if (s.probeResources && firstCycle && frames == 1)
        r.resources.emplace_back("during (first frame)", ProbeResources());
      while (window && nextSnapshot < snapshots.size() &&
             position >= snapshots[nextSnapshot].first) {
        // The index moves on even when saving fails, so there is no second attempt; snapshots due
        // together are taken after the same frame.
        const std::string& path = snapshots[nextSnapshot++].second;
        if (SaveWindowPng(window, path, r.error)) r.snapshotsSaved.push_back(path);
      }
      // Checked last so that the final frame still enters the statistics and snapshots.
      if (result != 0) {
        r.renderAskedToStop = true;
        going = false;
        break;
      }
    }
    const int32_t delay = s.delayMs >= 0 ? s.delayMs : m->delayMs;
    // Clamping comes before the cast: -1 would turn into an endless sleep.
    Sleep(static_cast<DWORD>(std::clamp(delay, 0, 10000)));
  }
  r.frameCosts.Drop();
  if (s.probeResources && lastCycle)
    r.resources.emplace_back("during (last frame)", ProbeResources());
  return going;
}

void Run(const VisThreadArgs& a) {
  const RunSettings& s = *a.settings;
  RunReport& r = *a.report;
  if (s.probeResources) r.resources.emplace_back("before loading", ProbeResources());
  {
    // The inner block unloads the DLL before the last probe. Early returns unload it too but skip
    // that probe.
    PluginLibrary library;
    if (!library.Load(s.pluginPath, a.playerWindow, r.error)) return;
    r.loaded = true;
    r.headerVersion = library.Header()->version;
    // Copied into strings because the DLL's text goes away with it.
    r.libraryDescription = library.Header()->description ? library.Header()->description : "";
    for (VisModule* m : library.Modules())
      r.modules.push_back(m->description ? m->description : "");
    // A plug-in without modules ends here as well, since module 0 is already out of range.
    if (s.module >= static_cast<int32_t>(library.Modules().size())) {
      r.error = "the plug-in has no module " + std::to_string(s.module);
      return;
    }
    VisModule* m = library.Modules()[static_cast<size_t>(s.module)];
    m->hwndParent = a.playerWindow;
    m->hDllInstance = library.Handle();
    m->sRate = a.source->sampleRate;
    m->nCh = a.source->channels;
    if (s.config && m->Config) m->Config(m);
    if (s.noRun) return;
    if (s.probeResources) r.resources.emplace_back("before the first Init", ProbeResources());

    const ULONGLONG start = GetTickCount64();
    for (int64_t cycle = 0; cycle < s.cycles && !g_stop; ++cycle) {
      const bool last = cycle + 1 == s.cycles;
      r.initCalled = true;
      r.initResult = Timed(r.initTimes, [&] { return m->Init(m); });
      if (r.initResult != 0) {
        r.error = "the module's Init returned " + std::to_string(r.initResult);
        // A module whose Init failed gets no Quit.
        return;
      }
      ++r.cyclesRun;
      const bool going = RunFrames(a, m, cycle == 0, last);
      // The window has to be examined and pictured before Quit, which may close it.
      if (last || !going || g_stop) {
        r.window = FindThreadWindow(GetCurrentThreadId());
        if (!s.screenshotPath.empty()) {
          if (!r.window.found) {
            r.error = "no plug-in window to take a screenshot of";
          } else {
            r.screenshotSaved = SaveWindowPng(r.window.handle, s.screenshotPath, r.error,
                                              &r.screenshotClientOrigin);
          }
        }
      }
      Timed(r.quitTimes, [&] { return m->Quit(m), 0; });
      if (s.probeResources && cycle == 0 && !last)
        r.resources.emplace_back("after the first Quit", ProbeResources());
      if (!going) break;
    }
    r.elapsedMs = static_cast<int64_t>(GetTickCount64() - start);
    if (s.probeResources) r.resources.emplace_back("after the last Quit", ProbeResources());
  }
  if (s.probeResources) r.resources.emplace_back("after unloading", ProbeResources());
}

DWORD WINAPI VisThread(void* p) {
  Run(*static_cast<VisThreadArgs*>(p));
  return 0;
}

BOOL CALLBACK FirstVisibleTopLevel(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<WindowSeen*>(p);
  // GetParent also returns the owner of a popup, so owned dialogs are passed over.
  if (!IsWindowVisible(w) || GetParent(w)) return TRUE;
  s->found = true;
  s->handle = w;
  return FALSE;
}

}  // namespace

WindowSeen FindThreadWindow(DWORD threadId) {
  WindowSeen seen;
  EnumThreadWindows(threadId, FirstVisibleTopLevel, reinterpret_cast<LPARAM>(&seen));
  if (!seen.found) return seen;
  seen.caption = WindowText(seen.handle);
  char cls[256] = "";
  GetClassNameA(seen.handle, cls, sizeof cls);
  seen.className = cls;
  if (HWND bar = StatusBarOf(seen.handle)) {
    seen.statusParts = static_cast<int>(SendMessageA(bar, SB_GETPARTS, 0, 0));
    for (int i = 0; i < seen.statusParts; ++i) seen.statusTexts.push_back(StatusText(bar, i));
  }
  return seen;
}

// The vis thread notices after its current message, frame or sleep, the last being at most 10
// seconds.
void RequestStop() { g_stop = true; }

RunReport RunVisualization(const RunSettings& settings, const SpectrumSource& source) {
  g_stop = false;
  RunReport report;
  HWND player = CreatePlayerWindow();
  VisThreadArgs args{&settings, &source, player, &report};
  HANDLE thread = CreateThread(nullptr, 0, VisThread, &args, 0, nullptr);
  if (!thread) {
    report.error = "cannot start the vis thread";
  } else {
    // The main thread keeps its own window answering while it waits.
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
      // Draining the whole queue matters, as the wait reports only new input. Peeking also
      // delivers messages the plug-in sends to the player window from the other thread, which
      // would otherwise block there.
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    CloseHandle(thread);
  }
  // Destroyed only after the thread has ended, since the plug-in holds it as its parent.
  if (player) DestroyWindow(player);
  return report;
}

}  // namespace quarn
