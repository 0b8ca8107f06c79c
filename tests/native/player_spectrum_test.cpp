/*
 * Checks the 8-bit spectrum that ChannelSpectrum makes from a window of 16-bit samples, and how
 * SpectrumAt applies it to mono and stereo sound. PlainSpectrum computes the same result slowly
 * and directly, and must agree byte for byte on fixed inputs. The other tests use sines whose bin
 * is known: bin k has its peak at entry 2k + 1, so bin 10 shows at entry 21.
 */
#include "host/player_spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quarn {
namespace {

// The phase is divided by kSpectrumWindow, not by count, so a longer signal has the same pitch and
// peaks in the same bin. The amplitude must fit int16_t.
std::vector<int16_t> Sine(double cyclesPerWindow, double amplitude, int count = kSpectrumWindow) {
  std::vector<int16_t> s(count);
  for (int n = 0; n < count; ++n) {
    s[n] = static_cast<int16_t>(
        amplitude * std::sin(2 * 3.14159265358979 * cyclesPerWindow * n / kSpectrumWindow));
  }
  return s;
}

// On a tie the lowest index wins.
int ArgMax(const uint8_t* e, int count) {
  return static_cast<int>(std::max_element(e, e + count) - e);
}

// The player's spectrum of one channel, written the plain way: the signed high byte of each
// sample, y = x - x1 + 0.99 y1, a Hann window, a direct DFT of each bin, |X| / 16 cut to 255,
// then the entries interleaved and the halving filler.
std::vector<uint8_t> PlainSpectrum(const std::vector<int16_t>& samples) {
  const double pi = std::acos(-1.0);
  std::vector<double> y(kSpectrumWindow);
  double x1 = 0, y1 = 0;
  for (int n = 0; n < kSpectrumWindow; ++n) {
    // Rounding down matches a signed high byte: -1 gives -1, not 0, and 255 gives 0.
    const double x = std::floor(samples[n] / 256.0);
    // A constant input c gives c, then 0.99c, 0.9801c and so on, so an offset fades instead of
    // filling bin 0 for the whole window.
    y[n] = x - x1 + 0.99 * y1;
    x1 = x;
    y1 = y[n];
  }
  std::vector<int> bin(kSpectrumWindow / 2);
  for (int k = 0; k < kSpectrumWindow / 2; ++k) {
    double re = 0, im = 0;
    for (int n = 0; n < kSpectrumWindow; ++n) {
      const double w = y[n] * (1 - std::cos(2 * pi * n / kSpectrumWindow)) / 2;
      re += w * std::cos(2 * pi * k * n / kSpectrumWindow);
      im -= w * std::sin(2 * pi * k * n / kSpectrumWindow);
    }
    // The cast cuts the fraction off: a magnitude of 1023 gives 63, not 64.
    bin[k] = std::min(255, static_cast<int>(std::hypot(re, im) / 16));
  }
  std::vector<uint8_t> out(kSpectrumBins);
  for (int k = 0; k < kSpectrumWindow / 2; ++k) {
    // Bin 0 has no lower neighbour and is averaged with itself, so entry 0 equals entry 1. The
    // mean is of whole numbers and rounds down: 5 and 8 give 6.
    out[2 * k] = static_cast<uint8_t>((bin[k > 0 ? k - 1 : 0] + bin[k]) / 2);
    out[2 * k + 1] = static_cast<uint8_t>(bin[k]);
  }
  // Each entry needs the finished one before it, so the order matters. Even from 255 the filler
  // reaches 0 in eight steps: 127, 63, 31, 15, 7, 3, 1, 0.
  for (int i = kSpectrumWindow; i < kSpectrumBins; ++i) out[i] = out[i - 1] / 2;
  return out;
}

TEST(ChannelSpectrum, MatchesAPlainDftOfFixedInputs) {
  std::vector<std::vector<int16_t>> inputs;
  std::vector<int16_t> offsetSine = Sine(10, 3000);
  for (int16_t& v : offsetSine) v = static_cast<int16_t>(v + 9000);  // the DC filter matters
  inputs.push_back(offsetSine);
  std::vector<int16_t> noise(kSpectrumWindow);
  uint32_t seed = 12345;
  // The inner assignment advances the seed for the next sample. Unsigned arithmetic wraps, so the
  // noise is the same on each run.
  for (int16_t& v : noise) v = static_cast<int16_t>((seed = seed * 1103515245u + 12345u) >> 16);
  inputs.push_back(noise);
  std::vector<int16_t> square(kSpectrumWindow);
  for (int n = 0; n < kSpectrumWindow; ++n) square[n] = (n / 16) % 2 ? 32767 : -32768;  // clamps
  inputs.push_back(square);
  std::vector<int16_t> chirp(kSpectrumWindow);
  for (int n = 0; n < kSpectrumWindow; ++n)
    chirp[n] = static_cast<int16_t>(6000 * std::sin(0.0004 * n * n));
  inputs.push_back(chirp);
  for (size_t i = 0; i < inputs.size(); ++i) {
    uint8_t out[kSpectrumBins];
    ChannelSpectrum(inputs[i].data(), out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + kSpectrumBins), PlainSpectrum(inputs[i]))
        << "input " << i;
  }
}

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
  // Entry 21 is bin 10. The tolerance leaves room for the samples being reduced to whole high
  // bytes.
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
  // The samples' high byte of 78 arrives as a step that decays slowly, so its energy gathers in
  // the lowest bins. The first eight entries are therefore left out.
  EXPECT_LT(*std::max_element(out + 8, out + 512), 8);
}

TEST(ChannelSpectrum, FillerHalvesTheLastValue) {
  uint8_t out[kSpectrumBins];
  // Bin 255 lands on entry 511, the last before the filler. Were that entry 0, the halving would
  // hold trivially, hence the assertion below.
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
  // This position is past the 2048 samples, and the old peak must be overwritten with zeros, since
  // s is reused.
  SpectrumAt(pcm, 4096, s);
  EXPECT_EQ(*std::max_element(s[0], s[0] + kSpectrumBins), 0);
}

TEST(SpectrumAt, StereoChannelsStaySeparate) {
  Pcm pcm;
  pcm.sampleRate = 48000;
  pcm.channels = 2;
  // The pitches differ, so swapped or mixed channels would move a peak away from entry 11 or 61.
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
