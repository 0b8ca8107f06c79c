/*
 * Checks the arithmetic that turns a spectrum into coloured bars: hue per band, band count per LED
 * count, bins per band, peak level and bar position. The expected values are written out, so a
 * change of rounding shows up as a wrong number. The peak tests share one spectrum that is zeroed
 * before each test and then filled bin by bin.
 */
#include "visualizer/bands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace quarn {
namespace {

TEST(Bands, HueTableForEveryBandCount) {
  // The values fit 196 - 255 * b / n, the quotient truncated and the result wrapped to a byte:
  // band 4 of 5 is 196 - 204 = -8, so 248.
  const std::vector<std::vector<int32_t>> hues = {
      {196},
      {196, 69},
      {196, 111, 26},
      {196, 133, 69, 5},
      {196, 145, 94, 43, 248},
      {196, 154, 111, 69, 26, 240},
  };
  for (int32_t n = 1; n <= 6; ++n) {
    for (int32_t b = 0; b < n; ++b) {
      EXPECT_EQ(BandHue(b, n), hues[n - 1][b]) << "band " << b << " of " << n;
    }
  }
}

TEST(Bands, CountFollowsLedsUpToSix) {
  // Indexed by LED count: no LEDs at all still gives six bands.
  const int32_t expected[] = {6, 1, 2, 3, 4, 5, 6, 6, 6};
  for (int32_t leds = 0; leds <= 8; ++leds) EXPECT_EQ(BandCount(leds), expected[leds]) << leds;
  EXPECT_EQ(BandCount(1000), 6);
}

TEST(Bands, BinsCoverTheLowestForty) {
  const int32_t first[] = {0, 4, 9, 14, 22, 30};
  for (int32_t b = 0; b < 6; ++b) EXPECT_EQ(BandFirstBin(b), first[b]);
  EXPECT_EQ(BandFirstBin(5) + BandSizes[5], 40);
}

class BandPeakTest : public testing::Test {
 protected:
  void SetUp() override { std::memset(spectrum, 0, sizeof spectrum); }
  SpectrumData spectrum;
};

TEST_F(BandPeakTest, LargestLeftPlusRightSumCounts) {
  // Left alone is larger in one bin, the sum is larger in the other.
  spectrum[0][1] = 200;
  spectrum[1][1] = 0;
  spectrum[0][2] = 100;
  spectrum[1][2] = 150;
  EXPECT_EQ(BandPeak(spectrum, 0), 250);
  EXPECT_EQ(BandColour(spectrum, 0, 6) & 0xFF, 62u);
}

TEST_F(BandPeakTest, LevelIsPeakDividedByFour) {
  struct {
    uint8_t left, right;
    uint32_t level;
  } cases[] = {{3, 0, 0}, {2, 2, 1}, {0, 4, 1}, {255, 255, 127}, {7, 0, 1}, {8, 0, 2}};
  // Bin 22 is band 4's first bin; the level is the truncated quotient, so 7 / 4 gives 1 and 510 /
  // 4 gives 127.
  for (const auto& c : cases) {
    spectrum[0][22] = c.left;
    spectrum[1][22] = c.right;
    EXPECT_EQ(BandColour(spectrum, 4, 6) & 0xFF, c.level) << int{c.left} << "+" << int{c.right};
  }
}

TEST_F(BandPeakTest, EachBandSeesOnlyItsBins) {
  // A bin just outside each band's range leaves the band silent.
  for (int32_t b = 0; b < 6; ++b) {
    // Clears what the previous band left behind.
    SetUp();
    const int32_t first = BandFirstBin(b);
    if (first > 0) spectrum[0][first - 1] = 255;
    // For band 5 this is bin 40, the first one past the covered range.
    spectrum[1][first + BandSizes[b]] = 255;
    EXPECT_EQ(BandPeak(spectrum, b), 0) << "band " << b;
    spectrum[0][first + BandSizes[b] - 1] = 9;
    EXPECT_EQ(BandPeak(spectrum, b), 9) << "band " << b;
  }
}

TEST_F(BandPeakTest, BinsAboveFortyAreIgnored) {
  std::memset(spectrum[0] + 40, 255, kSpectrumBins - 40);
  std::memset(spectrum[1] + 40, 255, kSpectrumBins - 40);
  for (int32_t b = 0; b < 6; ++b) EXPECT_EQ(BandPeak(spectrum, b), 0);
}

TEST_F(BandPeakTest, ColourWordHasHueFullSaturationAndLevel) {
  std::memset(spectrum, 255, sizeof spectrum);
  EXPECT_EQ(BandColour(spectrum, 0, 6), 196u << 16 | 255u << 8 | 127u);
  std::memset(spectrum, 0, sizeof spectrum);
  EXPECT_EQ(BandColour(spectrum, 5, 6), 240u << 16 | 255u << 8);
}

TEST(BarColumns, DesignedImageWidth) {
  for (int32_t b = 0; b < 6; ++b) {
    // A band is 375 / 6 = 62 wide; its bar starts a quarter in (15) and is half as wide (31).
    const BarColumn bar = BarColumnOf(375, b, 6);
    EXPECT_EQ(bar.x0, 15 + 62 * b);
    EXPECT_EQ(bar.x1 - bar.x0, 31);
  }
  const BarColumn one = BarColumnOf(375, 0, 1);
  EXPECT_EQ(one.x0, 93);
  EXPECT_EQ(one.x1, 280);
}

TEST(BarColumns, OddWidthsTruncate) {
  struct {
    int32_t width, bands, band, x0, x1;
  } cases[] = {
      {7, 6, 0, 0, 0},      // w = 1: no bar at all
      {13, 6, 5, 10, 11},   // w = 2
      {101, 3, 2, 74, 90},  // w = 33: 8 + 66 .. + 16
      {375, 4, 3, 302, 348}, {375, 5, 4, 318, 355},
  };
  for (const auto& c : cases) {
    const BarColumn bar = BarColumnOf(c.width, c.band, c.bands);
    EXPECT_EQ(bar.x0, c.x0) << c.width << "/" << c.bands << " band " << c.band;
    EXPECT_EQ(bar.x1, c.x1) << c.width << "/" << c.bands << " band " << c.band;
  }
}

}  // namespace
}  // namespace quarn
