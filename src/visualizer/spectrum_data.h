// The spectrum the host delivers each frame: 576 bins of channel 0 (left), then of channel 1.
#pragma once
#include <cstdint>

namespace quarn {

constexpr int kSpectrumBins = 576;
using SpectrumData = uint8_t[2][kSpectrumBins];

}  // namespace quarn
