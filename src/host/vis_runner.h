// Runs a visualization plug-in with the media player's call pattern: a vis thread of its
// own loads the DLL, calls Init, then loops (one waiting message, else Render with the
// spectrum of the play position plus the module's latency; then a sleep of its delay)
// and finally calls Quit and frees the DLL.
#pragma once
#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/duration_stats.h"
#include "host/frame_costs.h"
#include "host/resource_probe.h"
#include "host/timing_summary.h"
#include "visualizer/spectrum_data.h"

namespace quarn {

struct SpectrumSource {
  // Fills the spectrum for a play position in milliseconds.
  std::function<void(int64_t positionMs, SpectrumData& out)> fill;
  int64_t durationMs = 0;
  int32_t sampleRate = 44100;
  int32_t channels = 2;
};

struct RunSettings {
  std::string pluginPath;
  int32_t module = 0;
  bool config = false;          // call Config before Init
  bool noRun = false;           // stop after the header (and Config)
  int64_t maxFrames = -1;       // per cycle; -1: no limit
  int64_t maxMs = -1;           // per cycle; -1: the source's duration
  int64_t cycles = 1;           // Init, frames, Quit this many times with the library loaded once
  int32_t delayMs = -1;         // the sleep between frames; -1: the module's delayMs
  bool probeResources = false;  // memory, GDI objects, windows, handles before, during, after
  std::string screenshotPath;   // PNG of the plug-in's window after the last frame
  std::vector<std::pair<int64_t, std::string>> snapshots;  // play time (ms), PNG path
};

struct WindowSeen {
  bool found = false;
  HWND handle = nullptr;
  std::string caption;
  std::string className;
  int statusParts = 0;
  std::vector<std::string> statusTexts;
};

struct RunReport {
  bool loaded = false;
  std::string error;  // why the run stopped early, if it did
  int32_t headerVersion = 0;
  std::string libraryDescription;
  std::vector<std::string> modules;
  bool initCalled = false;
  int32_t initResult = 0;
  int64_t frames = 0;  // in all cycles
  int64_t cyclesRun = 0;
  int64_t elapsedMs = 0;
  bool renderAskedToStop = false;
  WindowSeen window;                    // after the last frame
  std::deque<std::string> timingTexts;  // status panel 1 after each of the last kKeptTexts frames
  static constexpr size_t kKeptTexts = 100;
  TimingSummary timing;  // of every frame's status panel 1
  // How long each callback took; the first Render of each start on its own.
  DurationStats initTimes, firstRenderTimes, renderTimes, quitTimes;
  // Render after the first, by whether status panel 1 then showed another text than before.
  DurationStats renderTimesTextKept, renderTimesTextChanged;
  FrameCosts frameCosts;    // Render after the first, with the messages it left
  int64_t periods = 0;      // from one Render's start to the next, within a start
  int64_t latePeriods = 0;  // ... longer than the frame delay + 5 ms
  int64_t firstLateFrame = 0, lastLateFrame = 0;  // the Render (counted from 0) that came late
  DurationStats betweenRenders;  // from one Render's end to the next one's start: the host's sleep
  std::vector<std::pair<std::string, ResourceCounts>> resources;  // when, what
  bool screenshotSaved = false;
  std::vector<std::string> snapshotsSaved;
  POINT screenshotClientOrigin = {0, 0};
};

RunReport RunVisualization(const RunSettings& settings, const SpectrumSource& source);

// The visible top-level window that a thread created, with its status bar's texts.
WindowSeen FindThreadWindow(DWORD threadId);

// Asks a running RunVisualization to stop after its current frame (e.g. from Ctrl+C).
void RequestStop();

}  // namespace quarn
