// The performance counter as a count of microseconds: a system clock finer than the 16 ms
// steps of GetTickCount64, for the plug-in's waits and the host's timings.
#pragma once
#include <windows.h>

#include <cstdint>

namespace quarn {

inline int64_t PerformanceCounterMicroseconds() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<int64_t>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart / frequency * 1000000 + now.QuadPart % frequency * 1000000 / frequency;
}

}  // namespace quarn
