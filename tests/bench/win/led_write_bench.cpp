// One frame's LED writes as the plug-in makes them, through the device library and the real
// qapi.dll beside this program (the stand-in, or the maker's), frames paced by the player's
// delay. Every native call is timed, so each write's cost splits into the native library's
// share and the device library's own. Figures only; nothing is judged.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/native_api.h"
#include "device/quarn_api.h"
#include "device/quarn_colorled.h"
#include "timed_table.h"
#include "win32/performance_clock.h"
#include "win32/qapi_loader.h"

namespace {

// The vector comes by value, so sorting leaves the caller's frame order alone. An even count gives
// the upper of the two middle values: 1, 2, 3, 4 gives 3. An empty vector gives 0, which is what a
// run without LEDs prints.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 100, delayMs = 33;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help")) {
      std::printf(
          "Usage: led_write_bench [--frames N] [--delay MS]\n"
          "  Times N frames of LED writes (default 100), MS ms apart (default 33), over\n"
          "  the qapi.dll beside it; its device set as QUARN_STANDIN_DEVICES says.\n");
      return 0;
    }
    // An option counts only when a value follows it, so a trailing "--frames" ends up as an
    // unknown option.
    if (i + 1 < argc && !std::strcmp(argv[i], "--frames")) {
      frames = std::atoi(argv[++i]);
    } else if (i + 1 < argc && !std::strcmp(argv[i], "--delay")) {
      delayMs = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "led_write_bench: unknown option '%s' (see --help)\n", argv[i]);
      return 2;
    }
  }
  quarn::QApiTable table;
  std::string error;
  if (!quarn::LoadNativeLibrary(quarn::ThisModuleFolder(), "qapi.dll", table, error)) {
    std::fprintf(stderr, "led_write_bench: %s\n", error.c_str());
    return 1;
  }
  // The timed table goes in before the hub is registered, so registration and discovery already
  // run through it.
  quarn::SetNativeApi(quarn::bench::TimedTable(table));
  if (quarn::RegisterHub("usb", error) != 0) {
    std::fprintf(stderr, "led_write_bench: registering the hub failed: %s\n", error.c_str());
    return 1;
  }
  quarn::DisableExceptions();
  std::vector<quarn::TQColorLed*> leds;
  for (quarn::TQColorLed* led = quarn::FirstColorLed(); led; led = quarn::NextColorLed(led))
    leds.push_back(led);
  const double timer = quarn::bench::TimerNanoseconds();
  std::vector<double> perLed, inNative, calls;
  int64_t byFunction[quarn::kQApiFunctionCount] = {};
  int64_t callsByFunction[quarn::kQApiFunctionCount] = {};
  int64_t timedWrites = 0;
  // Runs frames + 1 passes, because pass 0 is written but not counted.
  for (int f = 0; f <= frames && !leds.empty(); ++f) {
    Sleep(static_cast<DWORD>(delayMs));
    // Kept as a value, not a reference: the counters go on rising during the writes, and the
    // differences below need the state from before them.
    const quarn::bench::TimeInNative before = quarn::bench::NativeTime();
    const int64_t start = quarn::PerformanceCounterMicroseconds();
    // Even places first, then odd ones: five LEDs are written in the order 0, 2, 4, 1, 3.
    for (size_t first = 0; first < 2; ++first) {
      // The top byte moves on by 7 each frame and wraps at 256, so no LED gets the same colour in
      // two successive frames. Frame 1, LED 2 gives 9, sent as 0x09FF80.
      for (size_t i = first; i < leds.size(); i += 2)
        quarn::SetHslColor(leds[i], static_cast<uint32_t>((f * 7 + i) & 0xFF) << 16 | 0xFF80);
    }
    const double total = static_cast<double>(quarn::PerformanceCounterMicroseconds() - start);
    if (f == 0) continue;  // the first frame after discovery waits for its answers
    const quarn::bench::TimeInNative& after = quarn::bench::NativeTime();
    const double n = static_cast<double>(leds.size());
    const double c = static_cast<double>(after.calls - before.calls);
    // The timer is in nanoseconds and the total in microseconds. With 4 LEDs, 40 calls and a 100
    // ns timer, 4 us come off the total before it is shared among the LEDs.
    perLed.push_back((total - c * timer / 1000) / n);
    // Only half the timer's cost is taken as lying inside the native span, hence 2000: 2 us in the
    // same example. The other half thereby counts towards neither share.
    inNative.push_back(
        (static_cast<double>(after.nanoseconds - before.nanoseconds) / 1000 - c * timer / 2000) /
        n);
    calls.push_back(c / n);
    for (int k = 0; k < quarn::kQApiFunctionCount; ++k) {
      byFunction[k] += after.byFunction[k] - before.byFunction[k];
      callsByFunction[k] += after.callsByFunction[k] - before.callsByFunction[k];
    }
    timedWrites += static_cast<int64_t>(leds.size());
  }
  quarn::FreeApi();
  // The device library's share is printed as the difference of these two medians, which need not
  // be the split of any single frame.
  const double all = Median(perLed), native = Median(inNative);
  std::printf("leds: %zu, frames: %d, %d ms apart\n", leds.size(), frames, delayMs);
  std::printf(
      "per LED write (median of frames): %.1f us: %.1f us in qapi.dll (%.1f calls), "
      "%.1f us in the device library; timer %.0f ns a call, taken out\n",
      all, native, Median(calls), all - native, timer);
  // At least 1, so that a run without LEDs or counted frames does not divide by zero.
  const double writes = static_cast<double>(std::max<int64_t>(timedWrites, 1));
  std::printf("in qapi.dll per LED write (mean, timers included):");
  for (int k = 0; k < quarn::kQApiFunctionCount; ++k) {
    if (byFunction[k])
      std::printf(" %s %.1f us;", quarn::kQApiFunctionNames[k],
                  static_cast<double>(byFunction[k]) / 1000 / writes);
  }
  std::printf("\ncalls per LED write (mean):");
  for (int k = 0; k < quarn::kQApiFunctionCount; ++k) {
    if (callsByFunction[k])
      std::printf(" %s %.2f;", quarn::kQApiFunctionNames[k],
                  static_cast<double>(callsByFunction[k]) / writes);
  }
  std::printf("\n");
  return 0;
}
