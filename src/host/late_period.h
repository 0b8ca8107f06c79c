// When a frame came late, as the host reports it: its period, from one Render's start to the
// next, longer than the frame delay the host sleeps plus a margin for Render and the sleep's
// overshoot.
#pragma once
#include <cstdint>

namespace quarn {

constexpr int64_t kLateMarginMs = 5;

constexpr bool IsLatePeriod(int64_t periodUs, int32_t delayMs) {
  return periodUs > (static_cast<int64_t>(delayMs) + kLateMarginMs) * 1000;
}

}  // namespace quarn
