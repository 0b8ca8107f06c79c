// Command line of the host program.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quarn {

struct HostOptions {
  std::string pluginPath;
  std::string wavPath;  // empty: use the test signal
  std::string signal = "music";
  std::string spectrumPath;  // raw 1152-byte spectrum for every frame
  int64_t frames = -1;       // per cycle; -1: until the clip ends
  int64_t cycles = 1;        // Init, frames, Quit this many times in one process
  int32_t delayMs = -1;      // sleep between frames; -1: the module's own delay
  bool resources = false;    // report memory, GDI objects, windows and handles
  double seconds = -1;       // -1: the clip's length
  int32_t module = 0;
  bool config = false;
  bool noRun = false;  // only Config (or only the header listing)
  std::string screenshotPath;
  std::string figuresPath;  // the report's figures as key=value lines, for scripts
  // Screenshots during the run: the first frame at or after each play time.
  std::vector<std::pair<int64_t, std::string>> snapshots;
  bool help = false;
};

// Exit status of the host.
enum HostExit : int { kExitOk = 0, kExitFailure = 1, kExitInitFailed = 2, kExitUsage = 64 };

extern const char kHostUsage[];

// Parses argv[1..]; on failure returns false and says why in error.
bool ParseHostOptions(const std::vector<std::string>& args, HostOptions& options,
                      std::string& error);

}  // namespace quarn
