#include "visualizer/bands.h"

#include <algorithm>

namespace quarn {

namespace {
// The lowest band's hue, 196, plus a full turn of the 256-value byte, so that subtracting the
// bands' steps of up to 255 never goes below 0 before the low 8 bits are kept.
constexpr int32_t kHueBase = 196 + 256;
constexpr int32_t kSaturation = 255;
}  // namespace

int32_t BandCount(int32_t ledCount) {
  const int32_t n = ledCount >= 1 ? ledCount : kMaxBands;
  return std::min(n, kMaxBands);
}

int32_t BandFirstBin(int32_t band) {
  int32_t first = 0;
  for (int32_t b = 0; b < band; ++b) first += BandSizes[b];
  return first;
}

int32_t BandPeak(const SpectrumData& spectrum, int32_t band) {
  const int32_t first = BandFirstBin(band);
  int32_t peak = 0;
  for (int32_t i = first; i < first + BandSizes[band]; ++i) {
    peak = std::max(peak, int32_t{spectrum[0][i]} + int32_t{spectrum[1][i]});
  }
  return peak;
}

int32_t BandHue(int32_t band, int32_t bandCount) {
  return (kHueBase - (255 * band) / bandCount) & 0xFF;
}

uint32_t BandColour(const SpectrumData& spectrum, int32_t band, int32_t bandCount) {
  const int32_t level = BandPeak(spectrum, band) / 4;
  return static_cast<uint32_t>(BandHue(band, bandCount) * 65536 + kSaturation * 256 + level);
}

BarColumn BarColumnOf(int32_t imageWidth, int32_t band, int32_t bandCount) {
  const int32_t w = imageWidth / bandCount;
  const int32_t x0 = w / 4 + band * w;
  return {x0, x0 + w / 2};
}

}  // namespace quarn
