/*
 * Pins the exact wording of two status strings, one made from an LED count and the other from a
 * frame's LED time and its interval in milliseconds.
 */
#include "visualizer/status_texts.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(LedCountText, TheFourTexts) {
  EXPECT_EQ(LedCountText(0), "No ColorLed found, connect a Quarn-Color module...");
  EXPECT_EQ(LedCountText(1), "Only one ColorLed found");
  EXPECT_EQ(LedCountText(2), "Only two ColorLeds found, you should buy som more :-)");
  EXPECT_EQ(LedCountText(3), "3 ColorLeds found");
  EXPECT_EQ(LedCountText(7), "7 ColorLeds found");
  EXPECT_EQ(LedCountText(128), "128 ColorLeds found");
}

TEST(TimingText, RateOnlyForPositiveIntervals) {
  struct {
    int64_t ledMs, dt;
    const char* text;
  } cases[] = {
      {0, 0, "0ms "},
      {3, -5, "3ms "},
      {3, -1, "3ms "},
      {3, -2000, "3ms "},
      {0, 1, "0ms  / 1000Hz"},
      {12, 33, "12ms  / 30Hz"},
      {0, 1000, "0ms  / 1Hz"},
      {0, 1001, "0ms  / 0Hz"},
      {1500, 1, "1500ms  / 1000Hz"},
      {0, int64_t{1} << 40, "0ms  / 0Hz"},
  };
  // The rate is the whole part of 1000 / dt: 33 gives 30 and 1001 gives 0. At zero or below it is
  // left out.
  for (const auto& c : cases) EXPECT_EQ(TimingText(c.ledMs, c.dt), c.text) << "dt=" << c.dt;
}

}  // namespace
}  // namespace quarn
