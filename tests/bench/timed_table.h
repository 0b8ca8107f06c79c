// A native table that forwards every call to another one and adds up the time spent inside
// it, so a benchmark can split a colour write's cost between the device library and the
// native library under it.
#pragma once
#include <chrono>
#include <cstdint>

#include "device/qapi_native.h"

namespace quarn::bench {

struct TimeInNative {
  int64_t nanoseconds = 0;
  int64_t calls = 0;
  int64_t byFunction[kQApiFunctionCount] = {};  // nanoseconds
  int64_t callsByFunction[kQApiFunctionCount] = {};
};

inline QApiTable& TimedInner() {
  static QApiTable inner;
  return inner;
}

inline TimeInNative& NativeTime() {
  static TimeInNative time;
  return time;
}

class NativeCallTimer {
 public:
  explicit NativeCallTimer(QApiFunction f)
      : function_(f), start_(std::chrono::steady_clock::now()) {}
  ~NativeCallTimer() {
    const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now() - start_)
                           .count();
    TimeInNative& t = NativeTime();
    t.nanoseconds += ns;
    t.byFunction[static_cast<int>(function_)] += ns;
    ++t.callsByFunction[static_cast<int>(function_)];
    ++t.calls;
  }

 private:
  QApiFunction function_;
  std::chrono::steady_clock::time_point start_;
};

#define QUARN_TIMED_CALL(Name, Result, Params, Args) \
  inline Result QAPI_CALL Timed##Name Params {       \
    NativeCallTimer timer(QApiFunction::Name);       \
    return TimedInner().Name Args;                   \
  }
QAPI_FUNCTIONS(QUARN_TIMED_CALL)
#undef QUARN_TIMED_CALL

inline QApiTable TimedTable(const QApiTable& inner) {
  TimedInner() = inner;
  QApiTable timed;
#define QUARN_TIMED_ENTRY(Name, Result, Params, Args) timed.Name = Timed##Name;
  QAPI_FUNCTIONS(QUARN_TIMED_ENTRY)
#undef QUARN_TIMED_ENTRY
  return timed;
}

// What one timer costs by itself, so that it can be told apart from the calls it times.
inline double TimerNanoseconds() {
  const TimeInNative before = NativeTime();
  constexpr int kTimers = 100000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kTimers; ++i) NativeCallTimer timer(QApiFunction::GetTickCount);
  const double total = static_cast<double>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
          .count());
  NativeTime() = before;
  return total / kTimers;
}

}  // namespace quarn::bench
