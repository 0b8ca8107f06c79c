#include "about/about_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

#include "visualizer/bands.h"
#include "visualizer/hsl_to_rgb.h"
#include "visualizer/raster.h"

namespace quarn {
namespace {

TEST(Emblem, OpaqueRingOnATransparentBackground) {
  const std::vector<uint32_t> p = EmblemPixels();
  ASSERT_EQ(p.size(), 64u * 64u);
  auto alpha = [&](int x, int y) { return p[static_cast<size_t>(y * 64 + x)] >> 24; };
  for (int c : {0, 63}) {
    EXPECT_EQ(alpha(c, 0), 0u);
    EXPECT_EQ(alpha(c, 63), 0u);
  }
  EXPECT_EQ(alpha(32, 32), 255u);
  EXPECT_EQ(alpha(32, 5), 255u);  // on the ring
  // The rim is partly covered: neither fully transparent nor opaque everywhere.
  int partial = 0;
  for (uint32_t px : p) partial += (px >> 24) > 0 && (px >> 24) < 255;
  EXPECT_GT(partial, 0);
}

// A disc of radius 31 whose rim is smoothed over a pixel, around a grey centre of radius 20:
// opaque inside the rim, clear outside it, the ring's colours from radius 20 on.
TEST(Emblem, ADiscOfRadius31WithARingFrom20) {
  const std::vector<uint32_t> p = EmblemPixels();
  int notOpaque = 0, notClear = 0, notGrey = 0, notRing = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const double r = std::hypot(x - 31.5, y - 31.5);
      const uint32_t px = p[static_cast<size_t>(y * 64 + x)];
      notOpaque += r <= 30.5 && px >> 24 != 255u;
      notClear += r >= 31.5 && px >> 24 != 0u;
      notGrey += r < 19.5 && (px & 0xFFFFFFu) != 0x202020u;
      notRing += r >= 20.5 && r <= 30.5 && (px & 0xFFFFFFu) == 0x202020u;
    }
  }
  EXPECT_EQ(notOpaque, 0);
  EXPECT_EQ(notClear, 0);
  EXPECT_EQ(notGrey, 0);
  EXPECT_EQ(notRing, 0);
}

// The ring shows the six bands' hues, each over a sixth of it, as the bar graph colours them.
TEST(Emblem, TheRingShowsEveryBandsHueOverASixthOfIt) {
  const std::vector<uint32_t> p = EmblemPixels();
  std::map<uint32_t, int> seen;  // colour -> how many of the ring's 360 samples
  for (int degree = 0; degree < 360; ++degree) {
    const double a = (degree + 0.5) * 3.14159265358979 / 180;
    const int x = static_cast<int>(std::lround(31.5 + 25 * std::cos(a)));
    const int y = static_cast<int>(std::lround(31.5 + 25 * std::sin(a)));
    ++seen[p[static_cast<size_t>(y * 64 + x)] & 0xFFFFFFu];
  }
  ASSERT_EQ(seen.size(), static_cast<size_t>(kMaxBands));
  for (int band = 0; band < kMaxBands; ++band) {
    const uint32_t hue = ScreenColourToRgb(
        HslToRgb(static_cast<uint32_t>(BandHue(band, kMaxBands)) << 16 | 255u << 8 | 127u));
    ASSERT_EQ(seen.count(hue), 1u) << "band " << band;
    EXPECT_NEAR(seen[hue], 360 / kMaxBands, 3) << "band " << band;
  }
}

TEST(AboutTexts, NameNoRealAddress) {
  for (const AboutLabel& l : kAboutLabels) {
    const std::string text = l.text;
    if (text.find("www.") != std::string::npos || text.find('/') != std::string::npos) {
      EXPECT_NE(text.find(".example"), std::string::npos) << text;
    }
  }
  EXPECT_TRUE(kAboutLabels[1].bold);
  EXPECT_TRUE(kAboutLabels[2].black);
}

}  // namespace
}  // namespace quarn
