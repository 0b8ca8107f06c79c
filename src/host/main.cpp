// quarnhost: loads a visualization plug-in the way the media player does and plays a clip
// (a WAV file, a built-in signal or a fixed spectrum) to it, then says what it saw.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "host/figures.h"
#include "host/file_version.h"
#include "host/host_options.h"
#include "host/test_signal.h"
#include "host/timing_summary.h"
#include "host/vis_runner.h"
#include "host/wav_file.h"

namespace {

using namespace quarn;

// The length of a fixed-spectrum run without --seconds, and the least length of a built-in signal.
constexpr double kDefaultSignalSeconds = 10;

// Fills the source from the first of these that applies: a spectrum file, a WAV file, a built-in
// signal. The data lives in a shared_ptr captured by the fill function, so it outlasts this call
// and is shared by copies of the source.
bool MakeSource(const HostOptions& o, SpectrumSource& source, std::string& error) {
  if (!o.spectrumPath.empty()) {
    std::ifstream in(o.spectrumPath, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    // This catches a file that did not open, which has the fail state without end of file. An
    // empty file passes here and is refused by the size check.
    if (!in.good() && !in.eof()) {
      error = "cannot read " + o.spectrumPath;
      return false;
    }
    if (bytes.size() != sizeof(SpectrumData)) {
      error = o.spectrumPath + ": a spectrum file holds exactly 1152 bytes, not " +
              std::to_string(bytes.size());
      return false;
    }
    // The struct wraps the array so that make_shared can hold it as an ordinary object.
    struct Fixed {
      SpectrumData data;
    };
    auto fixed = std::make_shared<Fixed>();
    std::memcpy(fixed->data, bytes.data(), sizeof(SpectrumData));
    // The position is ignored, as each frame gets the same spectrum. Since out is a reference to
    // an array, sizeof gives the whole array's size and not a pointer's.
    source.fill = [fixed](int64_t, SpectrumData& out) {
      std::memcpy(out, fixed->data, sizeof out);
    };
    // A spectrum has no length of its own, so it comes from --seconds: 2.5 gives 2500 ms, and the
    // unset -1 gives 10000 ms.
    source.durationMs =
        static_cast<int64_t>(1000 * (o.seconds > 0 ? o.seconds : kDefaultSignalSeconds));
    return true;
  }
  // In the signal case below, the one second added to --seconds lets the signal outlast the time
  // limit: 30 makes a signal of 31 s. The unset -1 gives 0, so the 10 s minimum applies.
  auto pcm = std::make_shared<Pcm>();
  if (!o.wavPath.empty()) {
    if (!LoadWav(o.wavPath, *pcm, error)) return false;
  } else if (!MakeTestSignal(o.signal, std::max(o.seconds + 1, kDefaultSignalSeconds), 44100, *pcm,
                             error)) {
    return false;
  }
  source.sampleRate = pcm->sampleRate;
  source.channels = pcm->channels;
  // Multiplying before dividing keeps the part below a second: 22050 frames at 44100 Hz give 500
  // ms, where dividing first would give 0.
  source.durationMs = pcm->Frames() * 1000 / pcm->sampleRate;
  source.fill = [pcm](int64_t positionMs, SpectrumData& out) {
    // Turns play time into an index of sample frames: 1500 ms at 44100 Hz is frame 66150.
    SpectrumAt(*pcm, positionMs * pcm->sampleRate / 1000, out);
  };
  return true;
}

// Windows calls this on a thread of its own. TRUE marks the event as handled, so on Ctrl+C the
// default handler does not end the process, and main can still print the report after
// RunVisualization returns.
BOOL WINAPI OnConsoleBreak(DWORD) {
  RequestStop();
  return TRUE;
}

// Prints as far as the run got: nothing if the plug-in did not load, the header and modules if
// Init was not called, Init's result if it failed, and the measurements otherwise. It prints no
// error text; main sends r.error to stderr.
void PrintReport(const RunReport& r, const RunSettings& s) {
  if (!r.loaded) return;
  std::printf("header version: 0x%X\n", static_cast<unsigned>(r.headerVersion));
  std::printf("library: %s\n", r.libraryDescription.c_str());
  const FileVersion v = ReadFileVersion(s.pluginPath);
  if (v.found) {
    // The string table may have no ProductVersion, and at() would throw for a missing key, so
    // count() is asked first. The fixed version in brackets is printed either way.
    std::printf("plug-in version: %s (%s)\n",
                v.texts.count("ProductVersion") ? v.texts.at("ProductVersion").c_str() : "",
                v.fixed.c_str());
  } else {
    std::printf("plug-in version: none in the file\n");
  }
  for (size_t i = 0; i < r.modules.size(); ++i)
    std::printf("module %zu: %s\n", i, r.modules[i].c_str());
  if (!r.initCalled) return;
  std::printf("init: %d\n", r.initResult);
  if (r.initResult != 0) return;
  std::printf("frames: %lld in %lld ms\n", static_cast<long long>(r.frames),
              static_cast<long long>(r.elapsedMs));
  if (s.cycles > 1) std::printf("cycles: %lld\n", static_cast<long long>(r.cyclesRun));
  std::printf("init time: %s\n", r.initTimes.Text().c_str());
  // The first Render after each Init, which waits for the answers of discovery.
  std::printf("first render time: %s\n", r.firstRenderTimes.Text().c_str());
  std::printf("render time: %s\n", r.renderTimes.Text().c_str());
  std::printf("render time, timing text kept: %s (%lld frames)\n",
              r.renderTimesTextKept.Text().c_str(),
              static_cast<long long>(r.renderTimesTextKept.Count()));
  std::printf("render time, timing text changed: %s (%lld frames)\n",
              r.renderTimesTextChanged.Text().c_str(),
              static_cast<long long>(r.renderTimesTextChanged.Count()));
  // What the player's thread pays a frame: Render and the messages it left behind.
  std::printf("frame cost: %s\n", r.frameCosts.Text().c_str());
  std::printf("frame cost, timing text kept: %s (%lld frames)\n",
              r.frameCosts.CostsTextKept().Text().c_str(),
              static_cast<long long>(r.frameCosts.CostsTextKept().Count()));
  std::printf("frame cost, timing text changed: %s (%lld frames)\n",
              r.frameCosts.CostsTextChanged().Text().c_str(),
              static_cast<long long>(r.frameCosts.CostsTextChanged().Count()));
  std::printf("frame cost, messages per frame: %s\n", r.frameCosts.MessagesText().c_str());
  std::printf("late frames: %lld of %lld periods longer than the frame delay + 5 ms",
              static_cast<long long>(r.latePeriods), static_cast<long long>(r.periods));
  // The frame numbers mean something only when a period was late, so the range is left out
  // otherwise.
  if (r.latePeriods > 0) {
    std::printf(" (frames %lld to %lld of a start)", static_cast<long long>(r.firstLateFrame),
                static_cast<long long>(r.lastLateFrame));
  }
  std::printf("\n");
  std::printf("between renders: %s\n", r.betweenRenders.Text().c_str());
  std::printf("quit time: %s\n", r.quitTimes.Text().c_str());
  if (r.renderAskedToStop) std::printf("render asked to stop\n");
  if (r.window.found) {
    std::printf("window: \"%s\" (class %s)\n", r.window.caption.c_str(),
                r.window.className.c_str());
    for (size_t i = 0; i < r.window.statusTexts.size(); ++i) {
      std::printf("status %zu: \"%s\"\n", i, r.window.statusTexts[i].c_str());
    }
  } else {
    std::printf("window: none\n");
  }
  const TimingSummary& t = r.timing;
  // Without timing frames there is no median or percentile to show, and the line is left out
  // instead of showing zeros.
  if (t.frames > 0) {
    std::printf(
        "LED update: median %lld / p95 %lld / p99 %lld / max %lld ms; frame rate: median %lld Hz "
        "(%d frames)\n",
        static_cast<long long>(t.MedianLedMs()), static_cast<long long>(t.LedPercentileMs(95)),
        static_cast<long long>(t.LedPercentileMs(99)), static_cast<long long>(t.MaxLedMs()),
        static_cast<long long>(t.MedianHz()), t.frames);
  }
  for (const auto& [when, counts] : r.resources) {
    std::printf("resources %s: %s\n", when.c_str(), ResourceText(counts).c_str());
  }
  for (const std::string& path : r.snapshotsSaved) std::printf("snapshot: %s\n", path.c_str());
  if (r.screenshotSaved) std::printf("screenshot: %s\n", s.screenshotPath.c_str());
}

// A probe's moment as a part of a figure's key: "during (first frame)" -> during_first_frame.
std::string KeyPart(const std::string& words) {
  std::string key;
  for (char c : words) {
    // Plain ASCII ranges keep the keys independent of the locale; each byte outside them counts as
    // a separator.
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      key += c;
    } else if (c >= 'A' && c <= 'Z') {
      key += static_cast<char>(c - 'A' + 'a');
    } else if (!key.empty() && key.back() != '_') {
      // A run of separators gives one underscore, and none is put at the start. In "during (first
      // frame)" the space adds it and the bracket after it adds nothing; the underscore from the
      // closing bracket is removed after the loop.
      key += '_';
    }
  }
  while (!key.empty() && key.back() == '_') key.pop_back();
  return key;
}

// The report's figures by name, for scripts: see Figures.
std::string FiguresOf(const RunReport& r) {
  // Scripts look these keys up by name, so renaming one breaks its readers. The order here is that
  // of the Add calls, close to the printed report's.
  Figures f;
  f.Add("frames", r.frames);
  f.Add("cycles", r.cyclesRun);
  f.AddDurations("init", r.initTimes);
  f.AddDurations("first_render", r.firstRenderTimes);
  f.AddDurations("render", r.renderTimes);
  f.AddDurations("render.text_kept", r.renderTimesTextKept);
  f.AddDurations("render.text_changed", r.renderTimesTextChanged);
  r.frameCosts.AddFigures(f);
  f.Add("periods", r.periods);
  f.Add("late_periods", r.latePeriods);
  // The key is absent when no period was late, so a reader must take a missing key as "none" and
  // not expect 0.
  if (r.latePeriods > 0) f.Add("last_late_frame", r.lastLateFrame);
  f.AddDurations("between_renders", r.betweenRenders);
  f.AddDurations("quit", r.quitTimes);
  for (const auto& [when, counts] : r.resources) {
    // The moment becomes the middle of the key, as in "resources.during_first_frame.private_kb".
    const std::string key = "resources." + KeyPart(when) + ".";
    f.Add(key + "private_kb", counts.privateKb);
    f.Add(key + "working_set_kb", counts.workingSetKb);
    f.Add(key + "heap_kb", counts.heapKb);
    f.Add(key + "gdi_objects", counts.gdiObjects);
    f.Add(key + "windows", counts.windows);
    f.Add(key + "handles", counts.handles);
  }
  const TimingSummary& t = r.timing;
  // The same condition as in PrintReport, so these keys are present just when the report has its
  // LED update line.
  if (t.frames > 0) {
    f.Add("led_update.median_ms", t.MedianLedMs());
    f.Add("led_update.p95_ms", t.LedPercentileMs(95));
    f.Add("led_update.p99_ms", t.LedPercentileMs(99));
    f.Add("led_update.max_ms", t.MaxLedMs());
    f.Add("frame_rate.median_hz", t.MedianHz());
  }
  return f.Text();
}

bool WriteFigures(const std::string& path, const RunReport& r) {
  // Binary mode keeps the line ends as Figures wrote them; text mode on Windows would turn each \n
  // into \r\n.
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const std::string text = FiguresOf(r);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose comes first in the expression, so the file is closed even after a short write. Its
  // result counts too, because buffered bytes may reach the disk, and fail, only at the close.
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  HostOptions o;
  std::string error;
  if (!ParseHostOptions(std::vector<std::string>(argv + 1, argv + argc), o, error)) {
    std::fprintf(stderr, "quarnhost: %s\n%s", error.c_str(), kHostUsage);
    return kExitUsage;
  }
  if (o.help) {
    std::fputs(kHostUsage, stdout);
    return kExitOk;
  }
  SpectrumSource source;
  // The source is made before the plug-in is loaded, so a bad input file ends the program without
  // running any of the plug-in's code.
  if (!MakeSource(o, source, error)) {
    std::fprintf(stderr, "quarnhost: %s\n", error.c_str());
    return kExitFailure;
  }
  RunSettings s;
  s.pluginPath = o.pluginPath;
  s.module = o.module;
  s.config = o.config;
  s.noRun = o.noRun;
  s.maxFrames = o.frames;
  s.cycles = o.cycles;
  s.delayMs = o.delayMs;
  s.probeResources = o.resources;
  // -1 stands for no time limit; 2.5 seconds become 2500 ms.
  s.maxMs = o.seconds > 0 ? static_cast<int64_t>(o.seconds * 1000) : -1;
  s.screenshotPath = o.screenshotPath;
  s.snapshots = o.snapshots;
  // Installed before the run starts, so that a break during it goes to OnConsoleBreak.
  SetConsoleCtrlHandler(OnConsoleBreak, TRUE);
  const RunReport r = RunVisualization(s, source);
  // The report comes before the error checks, so a failed run still shows how far it got.
  PrintReport(r, s);
  // A write that failed before the last flush leaves the stream's error set.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr,
                 "quarnhost: the report could not be written to the output: check that the file or "
                 "program it goes to can take it (a full disk, a closed pipe), then run again\n");
    return kExitFailure;
  }
  // Only a run whose frames ran has figures; a run that stopped before has its error below.
  if (!o.figuresPath.empty() && r.initCalled && r.initResult == 0 &&
      !WriteFigures(o.figuresPath, r)) {
    std::fprintf(stderr,
                 "quarnhost: the figures could not be written to %s: check that its folder "
                 "exists and can be written\n",
                 o.figuresPath.c_str());
    return kExitFailure;
  }
  // Tested before the general error, so that a failed Init exits with 2 and not 1. An unwritable
  // report has already returned 1 by then.
  if (r.initCalled && r.initResult != 0) {
    std::fprintf(stderr, "quarnhost: %s\n", r.error.c_str());
    return kExitInitFailed;
  }
  if (!r.error.empty()) {
    std::fprintf(stderr, "quarnhost: %s\n", r.error.c_str());
    return kExitFailure;
  }
  return kExitOk;
}
