#include "visualizer/hsl_to_rgb.h"

namespace quarn {

int32_t HueToChannel(int32_t low, int32_t high, int32_t h) {
  // 127 and 32512 are half the divisors, rounded down, so each division rounds to nearest.
  if (h <= 42) return (low * 255 + (high - low) * 6 * h + 32512) / 65025;
  if (h <= 127) return (high + 127) / 255;
  if (h <= 169) return (low * 255 + (high - low) * 6 * (170 - h) + 32512) / 65025;
  return (low + 127) / 255;
}

uint32_t HslToRgb(uint32_t hsl) {
  const int32_t H = static_cast<int32_t>((hsl >> 16) & 0xFF);
  const int32_t S = static_cast<int32_t>((hsl >> 8) & 0xFF);
  const int32_t L = static_cast<int32_t>(hsl & 0xFF);
  if (S == 0) return static_cast<uint32_t>(L * 65536 + L * 256 + L);

  const int32_t high = L <= 127 ? L * (255 + S) : (L + S) * 255 - L * S;
  const int32_t low = 510 * L - high;
  const int32_t hR = H + 85 > 255 ? H + 85 - 255 : H + 85;
  const int32_t hB = H >= 85 ? H - 85 : H + 170;
  const int32_t red = HueToChannel(low, high, hR);
  const int32_t green = HueToChannel(low, high, H);
  const int32_t blue = HueToChannel(low, high, hB);
  return static_cast<uint32_t>(blue * 65536 + green * 256 + red);
}

}  // namespace quarn
