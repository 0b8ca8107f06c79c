#include "host/player_spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quarn {
namespace {

std::vector<int16_t> Sine(double cyclesPerWindow, double amplitude, int count = kSpectrumWindow) {
  std::vector<int16_t> s(count);
  for (int n = 0; n < count; ++n) {
    s[n] = static_cast<int16_t>(amplitude * std::sin(2 * 3.14159265358979 * cyclesPerWindow * n / kSpectrumWindow));
  }
  return s;
}

int ArgMax(const uint8_t* e, int count) { return static_cast<int>(std::max_element(e, e + count) - e); }

TEST(ChannelSpectrum, SineLandsOnItsBin) {
  for (int k : {3, 10, 19, 100}) {
    uint8_t out[kSpectrumBins];
    ChannelSpectrum(Sine(k, 2000).data(), out);  // high byte about 7: no clamping
    EXPECT_EQ(ArgMax(out, 512), 2 * k + 1) << "bin " << k;
    // Even entries are the mean of the two neighbouring bins.
    EXPECT_EQ(out[2 * k], (out[2 * k - 1] + out[2 * k + 1]) / 2);
    EXPECT_EQ(out[2 * k + 2], (out[2 * k + 1] + out[2 * k + 3]) / 2);
  }
}

TEST(ChannelSpectrum, MagnitudeOverSixteenClampedAt255) {
  uint8_t quiet[kSpectrumBins], loud[kSpectrumBins];
  // High byte amplitude 8: |X| ~ 8 * 512 / 4 = 1024, so about 64.
  ChannelSpectrum(Sine(10, 8 * 256).data(), quiet);
  EXPECT_NEAR(quiet[21], 64, 6);
  ChannelSpectrum(Sine(10, 30000).data(), loud);
  EXPECT_EQ(loud[21], 255);
}

TEST(ChannelSpectrum, SilenceAndConstantGiveNothing) {
  std::vector<int16_t> flat(kSpectrumWindow, 0);
  uint8_t out[kSpectrumBins];
  ChannelSpectrum(flat.data(), out);
  EXPECT_EQ(*std::max_element(out, out + kSpectrumBins), 0);
  // A constant offset is removed by the DC filter, apart from its onset.
  std::fill(flat.begin(), flat.end(), 20000);
  ChannelSpectrum(flat.data(), out);
  EXPECT_LT(*std::max_element(out + 8, out + 512), 8);
}

TEST(ChannelSpectrum, FillerHalvesTheLastValue) {
  uint8_t out[kSpectrumBins];
  ChannelSpectrum(Sine(255, 30000).data(), out);
  ASSERT_GT(out[511], 0);
  for (int i = 512; i < kSpectrumBins; ++i) EXPECT_EQ(out[i], out[i - 1] / 2) << i;
}

TEST(SpectrumAt, MonoFillsBothChannelsAndEndsAreSilent) {
  Pcm pcm;
  pcm.sampleRate = 44100;
  pcm.channels = 1;
  pcm.samples = Sine(10, 4000, 2048);
  SpectrumData s;
  SpectrumAt(pcm, 0, s);
  EXPECT_EQ(ArgMax(s[0], 512), 21);
  EXPECT_TRUE(std::equal(s[0], s[0] + kSpectrumBins, s[1]));
  SpectrumAt(pcm, 4096, s);
  EXPECT_EQ(*std::max_element(s[0], s[0] + kSpectrumBins), 0);
}

TEST(SpectrumAt, StereoChannelsStaySeparate) {
  Pcm pcm;
  pcm.sampleRate = 48000;
  pcm.channels = 2;
  const std::vector<int16_t> left = Sine(5, 4000), right = Sine(30, 4000);
  for (int n = 0; n < kSpectrumWindow; ++n) {
    pcm.samples.push_back(left[n]);
    pcm.samples.push_back(right[n]);
  }
  SpectrumData s;
  SpectrumAt(pcm, 0, s);
  EXPECT_EQ(ArgMax(s[0], 512), 11);
  EXPECT_EQ(ArgMax(s[1], 512), 61);
}

}  // namespace
}  // namespace quarn
