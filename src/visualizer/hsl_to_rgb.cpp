#include "visualizer/hsl_to_rgb.h"

namespace quarn {

namespace {

// The regions of the 255-step hue circle, as the integer forms of the standard algorithm's
// tests: a sixth of a turn is 42.5 steps, half a turn 127.5, two thirds 170.
constexpr int32_t kRisingSixthEnd = 42;  // last hue of the rising sixth
constexpr int32_t kFlatTopEnd = 127;     // last hue of the flat top (up to half a turn)
constexpr int32_t kTwoThirds = 170;      // the falling sixth runs up to it
constexpr int32_t kFallingSixthEnd = kTwoThirds - 1;
constexpr int32_t kThird = 85;  // a third of a turn, between the channels
// The channels' scales: 255, and 255 x 255 for the high and low values; half of each,
// rounded down, makes a division round to nearest.
constexpr int32_t kScale = 255, kScale2 = 255 * 255;
constexpr int32_t kHalfScale = kScale / 2, kHalfScale2 = kScale2 / 2;
constexpr int32_t kHalfLuminance = 127;  // the last luminance of the lower formula

}  // namespace

int32_t HueToChannel(int32_t low, int32_t high, int32_t h) {
  if (h <= kRisingSixthEnd) return (low * kScale + (high - low) * 6 * h + kHalfScale2) / kScale2;
  if (h <= kFlatTopEnd) return (high + kHalfScale) / kScale;
  if (h <= kFallingSixthEnd) {
    return (low * kScale + (high - low) * 6 * (kTwoThirds - h) + kHalfScale2) / kScale2;
  }
  return (low + kHalfScale) / kScale;
}

uint32_t HslToRgb(uint32_t hsl) {
  const int32_t H = static_cast<int32_t>((hsl >> 16) & 0xFF);
  const int32_t S = static_cast<int32_t>((hsl >> 8) & 0xFF);
  const int32_t L = static_cast<int32_t>(hsl & 0xFF);
  if (S == 0) return static_cast<uint32_t>(L * 65536 + L * 256 + L);

  const int32_t high = L <= kHalfLuminance ? L * (kScale + S) : (L + S) * kScale - L * S;
  const int32_t low = 2 * kScale * L - high;
  const int32_t hR = H + kThird > kScale ? H + kThird - kScale : H + kThird;
  const int32_t hB = H >= kThird ? H - kThird : H + 2 * kThird;
  const int32_t red = HueToChannel(low, high, hR);
  const int32_t green = HueToChannel(low, high, H);
  const int32_t blue = HueToChannel(low, high, hB);
  return static_cast<uint32_t>(blue * 65536 + green * 256 + red);
}

}  // namespace quarn
