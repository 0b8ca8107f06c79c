// Conversion of an LED's HSL colour word into the screen colour the canvas takes.
#pragma once
#include <cstdint>

namespace quarn {

// HslColor word (hue bits 16-23, saturation 8-15, luminance 0-7, hue circle of 255 steps)
// to a screen colour (red bits 0-7, green 8-15, blue 16-23). Integer arithmetic only.
uint32_t HslToRgb(uint32_t hsl);

// One channel on the 0-255 scale from the low and high values (both scaled by 65025) and
// the channel's hue position h (0-255).
int32_t HueToChannel(int32_t low, int32_t high, int32_t h);

}  // namespace quarn
