// The two status-bar texts of the visualizer window.
#pragma once
#include <cstdint>
#include <string>

namespace quarn {

// Panel 0: how many colour LEDs were found.
std::string LedCountText(int64_t ledCount);

// Panel 1: the LED update time of this frame and, when the frame interval dt is positive,
// the frame rate.
std::string TimingText(int64_t ledUpdateMs, int64_t frameIntervalMs);

}  // namespace quarn
