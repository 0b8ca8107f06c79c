// The device library over the stand-in native library: the cost of one colour write from
// the call to the written request, and one frame's LED updates (two LEDs per device, even
// positions first, then odd ones) with simulated device latencies.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "device/quarn_api.h"
#include "device/quarn_colorled.h"
#include "qapi_standin/standin.h"
#include "timed_table.h"

namespace quarn {
namespace {

std::vector<TQColorLed*> Start(int devices, int latencyMs, bool timed = false) {
  FreeApi();
  FreeColorLedCache();
  FreeModuleCache();
  FreeDeviceCache();
  standin::SimConfig config;
  for (int i = 0; i < devices; ++i) {
    standin::SimDevice d;
    d.serial = "BENCH-" + std::to_string(i);
    d.latencyMs = latencyMs;
    d.leds = {standin::SimLed{"colorLed1"}, standin::SimLed{"colorLed2"}};
    config.devices.push_back(d);
  }
  standin::Reset(config);
  SetNativeApi(timed ? bench::TimedTable(standin::Table()) : standin::Table());
  std::string error;
  RegisterHub("usb", error);
  DisableExceptions();
  std::vector<TQColorLed*> leds;
  for (TQColorLed* led = FirstColorLed(); led; led = NextColorLed(led)) leds.push_back(led);
  return leds;
}

void BM_SetHslColor(benchmark::State& state) {
  const std::vector<TQColorLed*> leds = Start(1, 0);
  uint32_t colour = 0;
  for (auto _ : state) benchmark::DoNotOptimize(SetHslColor(leds[0], ++colour & 0xFFFFFF));
  FreeApi();
}
BENCHMARK(BM_SetHslColor);

// One colour request straight to the stand-in's table (open, write, close), to one device
// of many in turn: what a request costs the stand-in as the number of devices grows.
void BM_StandInRequest(benchmark::State& state) {
  const int devices = static_cast<int>(state.range(0));
  Start(devices, 0);
  FreeApi();  // the table alone from here on
  const QApiTable t = standin::Table();
  char e[kErrorAreaSize] = "";
  t.RegisterHub("usb", e);
  std::vector<std::string> serials;
  for (int i = 0; i < devices; ++i) serials.push_back("BENCH-" + std::to_string(i));
  const std::string request = "GET /api/colorLed1/hslColor?hslColor=0xC4FF7F HTTP/1.1\r\n\r\n";
  size_t next = 0;
  for (auto _ : state) {
    QRequestHandle h;
    t.RequestOpen(&h, serials[next].c_str(), e);
    benchmark::DoNotOptimize(
        t.RequestWrite(&h, request.data(), static_cast<int32_t>(request.size()), e));
    t.RequestClose(&h, e);
    // A stride through the devices, so each request finds another one than the last.
    next = (next + 7919) % serials.size();
  }
  t.FreeAPI();
}
BENCHMARK(BM_StandInRequest)->Arg(1)->Arg(16)->Arg(256)->Arg(4096)->ArgName("devices");

// The same write with every native call timed: how much of it is the stand-in's, how much
// the device library's own (the timers' own cost taken out).
void BM_SetHslColorSplit(benchmark::State& state) {
  const std::vector<TQColorLed*> leds = Start(1, 0, true);
  const double timer = bench::TimerNanoseconds();
  bench::NativeTime() = {};
  const auto start = std::chrono::steady_clock::now();
  uint32_t colour = 0;
  for (auto _ : state) benchmark::DoNotOptimize(SetHslColor(leds[0], ++colour & 0xFFFFFF));
  const double total = static_cast<double>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
          .count());
  const double n = static_cast<double>(state.iterations());
  const bench::TimeInNative native = bench::NativeTime();
  const double calls = static_cast<double>(native.calls) / n;
  const double inNative = static_cast<double>(native.nanoseconds) / n - calls * timer / 2;
  state.counters["native_calls"] = calls;
  state.counters["standin_ns"] = inNative;
  state.counters["library_ns"] = total / n - calls * timer - inNative;
  FreeApi();
}
BENCHMARK(BM_SetHslColorSplit);

// paced: the player's 33 ms between frames passes, untimed, before each frame, so the
// previous frame's answers have arrived, as in the plug-in.
void FrameLedUpdate(benchmark::State& state, bool paced) {
  const int devices = static_cast<int>(state.range(0));
  const int latency = static_cast<int>(state.range(1));
  const std::vector<TQColorLed*> leds = Start(devices, latency);
  uint32_t colour = 0;
  for (auto _ : state) {
    if (paced) {
      state.PauseTiming();
      std::this_thread::sleep_for(std::chrono::milliseconds(33));
      state.ResumeTiming();
    }
    ++colour;
    for (size_t first = 0; first < 2; ++first) {
      for (size_t i = first; i < leds.size(); i += 2) SetHslColor(leds[i], (colour + i) & 0xFFFFFF);
    }
  }
  state.counters["leds"] = static_cast<double>(leds.size());
  state.counters["round_trip_ms"] = latency;
  FreeApi();
}
void BM_FrameLedUpdate(benchmark::State& state) { FrameLedUpdate(state, false); }
void BM_FrameLedUpdatePaced(benchmark::State& state) { FrameLedUpdate(state, true); }
BENCHMARK(BM_FrameLedUpdate)
    ->ArgsProduct({{1, 4, 16, 32}, {0, 5, 20}})
    ->ArgNames({"devices", "latency_ms"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.3);
// A fixed count: paused time does not count towards a minimum time.
BENCHMARK(BM_FrameLedUpdatePaced)
    ->ArgsProduct({{1, 4, 16, 32}, {0, 5, 20}})
    ->ArgNames({"devices", "latency_ms"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(15);

}  // namespace
}  // namespace quarn
