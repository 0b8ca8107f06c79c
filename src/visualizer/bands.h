// Folding the lowest spectrum bins into bands, and each band's colour and bar.
#pragma once
#include <array>
#include <cstdint>

#include "visualizer/spectrum_data.h"

namespace quarn {

constexpr int kMaxBands = 6;
// Consecutive bins per band, lowest band first; only the lowest 40 bins take part.
constexpr std::array<int32_t, kMaxBands> BandSizes = {4, 5, 5, 8, 8, 10};

// One band per LED, at most six; six when there is no LED.
int32_t BandCount(int32_t ledCount);
// First bin of band b: the sum of the sizes before it.
int32_t BandFirstBin(int32_t band);
// Largest left + right sum over the band's bins (0 to 510).
int32_t BandPeak(const SpectrumData& spectrum, int32_t band);
// Hue of band b of n, on the 255-step circle.
int32_t BandHue(int32_t band, int32_t bandCount);
// HslColor word of a band: its hue, full saturation, luminance peak / 4.
uint32_t BandColour(const SpectrumData& spectrum, int32_t band, int32_t bandCount);

struct BarColumn {
  int32_t x0;
  int32_t x1;
};
// Horizontal extent of band b's bar in an image of the given width: half a band wide,
// starting a quarter of a band from the band's left edge.
BarColumn BarColumnOf(int32_t imageWidth, int32_t band, int32_t bandCount);

}  // namespace quarn
