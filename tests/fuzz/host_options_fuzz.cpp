// Any command line for the host (its arguments, each ended by a zero byte): options it can run
// with, or a clear error. What it accepts is in the ranges the host runs with, so that turning
// them into a run (milliseconds of play, frames, cycles) cannot overflow.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "host/host_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quarn;
  using fuzz::Require;
  std::vector<std::string> args;
  std::string arg;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(arg);
      arg.clear();
    } else {
      arg.push_back(static_cast<char>(data[i]));
    }
  }
  if (!arg.empty()) args.push_back(arg);

  HostOptions o;
  std::string error;
  if (!ParseHostOptions(args, o, error)) {
    Require(!error.empty(), "a command line refused without a reason");
    return 0;
  }
  if (o.help) return 0;
  Require(!o.pluginPath.empty() && o.pluginPath[0] != '-', "plug-in '" + o.pluginPath + "'");
  Require(o.wavPath.empty() || o.spectrumPath.empty(), "--wav and --spectrum both taken");
  Require(o.frames >= -1, "--frames " + std::to_string(o.frames));
  Require(o.cycles >= 1 && o.cycles <= 10000000, "--cycles " + std::to_string(o.cycles));
  Require(o.delayMs >= -1 && o.delayMs <= 10000, "--delay " + std::to_string(o.delayMs));
  Require(o.module >= 0 && o.module <= 1000, "--module " + std::to_string(o.module));
  // The host plays 1000 * seconds milliseconds, and makes a test signal a second longer.
  Require(
      o.seconds == -1 || (std::isfinite(o.seconds) && o.seconds > 0 && o.seconds * 1000 < 9.2e18),
      "--seconds " + std::to_string(o.seconds));
  for (const auto& [ms, file] : o.snapshots)
    Require(ms >= 0 && !file.empty(), "--snapshot " + std::to_string(ms) + ":" + file);
  return 0;
}
