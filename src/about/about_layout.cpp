/*
 * Holds the fixed table of About window labels and computes the emblem pixel by pixel: distance
 * from the centre decides between transparent, dark disc and ring, and the angle picks the ring's
 * hue.
 */
#include "about/about_layout.h"

#include <cmath>

#include "visualizer/bands.h"
#include "visualizer/hsl_to_rgb.h"
#include "visualizer/raster.h"

namespace quarn {

const AboutLabel kAboutLabels[4] = {
    {101, 112, 8, 145, 13, "Quarnwick Plugin For WinAmp", false, false},
    {102, 128, 32, 118, 13, "www.quarnwick.example", true, false},
    {103, 120, 72, 132, 13, "Based on works by A. Example", false, true},
    {104, 102, 85, 166, 13, "tutorial.quarnwick.example/visual", false, false},
};

std::vector<uint32_t> EmblemPixels() {
  std::vector<uint32_t> pixels(static_cast<size_t>(kEmblemSize) * kEmblemSize, 0);
  // For 64 pixels the centre is 31.5, between two pixels, which keeps the disc symmetric.
  const double centre = (kEmblemSize - 1) / 2.0, outer = 31.0, inner = 20.0;
  for (int y = 0; y < kEmblemSize; ++y) {
    for (int x = 0; x < kEmblemSize; ++x) {
      const double dx = x - centre, dy = y - centre, r = std::sqrt(dx * dx + dy * dy);
      // Coverage of the disc's edge, for a smooth rim.
      const double cover = std::fmin(1.0, std::fmax(0.0, outer + 0.5 - r));
      // Cover is 1 up to r = 30.5 and 0 from 31.5; skipped pixels keep their transparent zero
      // fill.
      if (cover <= 0) continue;
      uint32_t rgb = 0x202020;
      if (r >= inner) {
        const double turn = std::atan2(dy, dx) / (2 * 3.14159265358979) + 0.5;  // 0..1
        // Turn starts at the left and grows clockwise, as y points down: 0.25 is the top. The
        // remainder wraps a turn of 1 to band 0.
        const int band = static_cast<int>(turn * kMaxBands) % kMaxBands;
        rgb = ScreenColourToRgb(
            HslToRgb(static_cast<uint32_t>(BandHue(band, kMaxBands)) << 16 | 255u << 8 | 127u));
      }
      // Only alpha carries the coverage: at r = 31 cover is 0.5, giving alpha 128.
      pixels[static_cast<size_t>(y) * kEmblemSize + static_cast<size_t>(x)] =
          static_cast<uint32_t>(std::lround(cover * 255)) << 24 | rgb;
    }
  }
  return pixels;
}

}  // namespace quarn
