#include "host/test_signal.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "visualizer/bands.h"

namespace quarn {
namespace {

TEST(TestSignal, MusicMovesEveryBand) {
  Pcm pcm;
  std::string error;
  ASSERT_TRUE(MakeTestSignal("music", 6, 44100, pcm, error)) << error;
  EXPECT_EQ(pcm.Frames(), 6 * 44100);
  int32_t lowest[6], highest[6];
  // Peaks come from byte-sized bins, so 1000 and -1 lie outside their range and the first look
  // replaces both.
  std::fill(lowest, lowest + 6, 1000);
  std::fill(highest, highest + 6, -1);
  SpectrumData s;
  // The step is 1470 frames, 30 looks a second, and the bound keeps 512 frames beyond f inside the
  // clip.
  for (int64_t f = 0; f + 512 < pcm.Frames(); f += 44100 / 30) {
    SpectrumAt(pcm, f, s);
    for (int32_t b = 0; b < 6; ++b) {
      lowest[b] = std::min(lowest[b], BandPeak(s, b));
      highest[b] = std::max(highest[b], BandPeak(s, b));
    }
  }
  // Each band both rises and falls over the clip, so every LED visibly pulses.
  for (int32_t b = 0; b < 6; ++b) {
    EXPECT_GT(highest[b] - lowest[b], 120) << "band " << b;
  }
}

// The sweep rises from its lowest tone to its highest at the middle of the clip and falls back:
// the loudest band at the middle is above the loudest at either end.
TEST(TestSignal, SweepRisesToTheMiddleAndFallsBack) {
  Pcm pcm;
  std::string error;
  ASSERT_TRUE(MakeTestSignal("sweep", 4, 44100, pcm, error)) << error;
  ASSERT_EQ(pcm.Frames(), 4 * 44100);
  const auto loudestBand = [&](int64_t frame) {
    SpectrumData s;
    SpectrumAt(pcm, frame, s);
    int32_t best = 0;
    for (int32_t b = 1; b < 6; ++b) {
      if (BandPeak(s, b) > BandPeak(s, best)) best = b;
    }
    return best;
  };
  const int64_t n = pcm.Frames();
  const int32_t start = loudestBand(n / 40), middle = loudestBand(n / 2),
                end = loudestBand(n - n / 40);
  EXPECT_GT(middle, start);
  EXPECT_GT(middle, end);
}

TEST(TestSignal, NamesAndLengths) {
  Pcm pcm;
  std::string error;
  ASSERT_TRUE(MakeTestSignal("silence", 0.5, 48000, pcm, error));
  EXPECT_EQ(pcm.Frames(), 24000);
  EXPECT_TRUE(
      std::all_of(pcm.samples.begin(), pcm.samples.end(), [](int16_t v) { return v == 0; }));
  EXPECT_FALSE(MakeTestSignal("noise", 1, 44100, pcm, error));
  EXPECT_EQ(error, "unknown test signal 'noise' (music, sweep or silence)");
  EXPECT_FALSE(MakeTestSignal("music", 0, 44100, pcm, error));
  // The bounds the message names: an hour is the longest (at 10 Hz, to stay small).
  EXPECT_TRUE(MakeTestSignal("silence", 3600, 10, pcm, error)) << error;
  EXPECT_EQ(pcm.Frames(), 36000);
  EXPECT_FALSE(MakeTestSignal("silence", 3600.5, 10, pcm, error));
  EXPECT_EQ(error, "signal length must be between 0 and 3600 seconds");
}

}  // namespace
}  // namespace quarn
