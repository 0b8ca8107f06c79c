#include "visualizer/hsl_to_rgb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace quarn {
namespace {

uint32_t Hsl(uint32_t h, uint32_t s, uint32_t l) { return h << 16 | s << 8 | l; }
uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return b << 16 | g << 8 | r; }

struct ColourCase {
  uint32_t h, s, l;
  uint32_t r, g, b;
};

class HslToRgbTable : public testing::TestWithParam<ColourCase> {};

TEST_P(HslToRgbTable, ConvertsToScreenColour) {
  const ColourCase& c = GetParam();
  EXPECT_EQ(HslToRgb(Hsl(c.h, c.s, c.l)), Rgb(c.r, c.g, c.b))
      << "hsl(" << c.h << ", " << c.s << ", " << c.l << ")";
}

INSTANTIATE_TEST_SUITE_P(
    KnownColours, HslToRgbTable,
    testing::Values(
        // grey
        ColourCase{85, 0, 128, 128, 128, 128}, ColourCase{0, 0, 127, 127, 127, 127},
        ColourCase{200, 0, 0, 0, 0, 0}, ColourCase{17, 0, 255, 255, 255, 255},
        // primaries at the middle luminance
        ColourCase{0, 255, 127, 254, 0, 0}, ColourCase{85, 255, 127, 0, 254, 0},
        ColourCase{170, 255, 127, 0, 0, 254},
        // last step of the rising sixth and first of the flat top, for green
        ColourCase{42, 255, 127, 254, 251, 0}, ColourCase{43, 255, 127, 251, 254, 0},
        ColourCase{127, 255, 127, 0, 254, 251}, ColourCase{128, 255, 127, 0, 251, 254},
        // the renderer's lowest band
        ColourCase{196, 255, 127, 155, 0, 254}, ColourCase{196, 255, 64, 78, 0, 128},
        // hue 255 is hue 0; luminance above the middle takes the other high formula
        ColourCase{255, 255, 127, 254, 0, 0}, ColourCase{0, 255, 191, 255, 127, 127},
        ColourCase{0, 128, 127, 191, 63, 63}));

TEST(HslToRgb, BlackAndWhiteWhateverHueAndSaturation) {
  for (uint32_t h : {0u, 42u, 43u, 85u, 127u, 128u, 169u, 170u, 196u, 255u}) {
    for (uint32_t s : {0u, 1u, 128u, 255u}) {
      EXPECT_EQ(HslToRgb(Hsl(h, s, 0)), 0u) << h << "," << s;
      EXPECT_EQ(HslToRgb(Hsl(h, s, 255)), 0xFFFFFFu) << h << "," << s;
    }
  }
}

TEST(HslToRgb, ResultHasNothingAboveBlueAndIgnoresTopByte) {
  for (uint32_t l = 0; l <= 255; l += 5) {
    for (uint32_t h = 0; h <= 255; h += 3) {
      const uint32_t rgb = HslToRgb(Hsl(h, 255, l));
      EXPECT_EQ(rgb >> 24, 0u);
      EXPECT_EQ(HslToRgb(0xAB000000u | Hsl(h, 255, l)), rgb);
    }
  }
}

// The textbook floating-point conversion on the same 255-step scales.
double ReferenceChannel(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 1.0 / 2) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

// The integer conversion is the textbook one rounded to nearest: 65025 is odd, so no exact
// value lies half-way, and every channel must equal the rounded floating-point one.
TEST(HslToRgb, IsTheFloatingPointAlgorithmRoundedToNearest) {
  for (uint32_t h = 0; h < 256; ++h) {
    for (uint32_t s = 1; s <= 255; ++s) {
      for (uint32_t l = 0; l <= 255; ++l) {
        const double hh = h / 255.0, ss = s / 255.0, ll = l / 255.0;
        const double q = ll < 0.5 ? ll * (1 + ss) : ll + ss - ll * ss;
        const double p = 2 * ll - q;
        const uint32_t r =
            static_cast<uint32_t>(std::lround(255 * ReferenceChannel(p, q, hh + 1.0 / 3)));
        const uint32_t g = static_cast<uint32_t>(std::lround(255 * ReferenceChannel(p, q, hh)));
        const uint32_t b =
            static_cast<uint32_t>(std::lround(255 * ReferenceChannel(p, q, hh - 1.0 / 3)));
        ASSERT_EQ(HslToRgb(Hsl(h, s, l)), Rgb(r, g, b))
            << "hsl(" << h << ", " << s << ", " << l << ")";
      }
    }
  }
}

TEST(HueToChannel, RegionBoundaries) {
  // low 0 and high 64770 are the values of full saturation at luminance 127.
  struct {
    int32_t h, expected;
  } cases[] = {{0, 0}, {42, 251}, {43, 254}, {127, 254}, {128, 251}, {169, 6}, {170, 0}, {255, 0}};
  for (const auto& c : cases) EXPECT_EQ(HueToChannel(0, 64770, c.h), c.expected) << "h=" << c.h;
}

}  // namespace
}  // namespace quarn
