#include "host/duration_stats.h"

#include <gtest/gtest.h>

#include "host/timing_summary.h"

namespace quarn {
namespace {

TEST(DurationStats, PercentilesOfTenthMillisecondBuckets) {
  DurationStats s;
  EXPECT_EQ(s.Text(), "median 0.0 / p95 0.0 / p99 0.0 / max 0.0 ms");
  for (int i = 1; i <= 100; ++i) s.Add(i * 1000);  // 1 to 100 ms
  EXPECT_EQ(s.Count(), 100);
  EXPECT_EQ(s.Percentile(50), 50000);
  EXPECT_EQ(s.Percentile(95), 95000);
  EXPECT_EQ(s.Percentile(99), 99000);
  EXPECT_EQ(s.Percentile(100), 100000);
  EXPECT_EQ(s.Percentile(0), 1000);
  EXPECT_EQ(s.Max(), 100000);
  EXPECT_EQ(s.Text(), "median 50.0 / p95 95.0 / p99 99.0 / max 100.0 ms");
  // A bucket rounds to the nearest 0.1 ms but never past the largest duration seen.
  DurationStats one;
  one.Add(68560);
  EXPECT_EQ(one.Percentile(50), 68560);
  one.Add(1249);
  EXPECT_EQ(one.Percentile(50), 1200);
  one.Add(-5);  // a clock that went back counts as 0
  EXPECT_EQ(one.Percentile(0), 0);
  EXPECT_EQ(Milliseconds(1999), "1.9");
  EXPECT_EQ(Milliseconds(1000000), "1000.0");
}

TEST(TimingSummary, MediansOfWhatThePanelSaid) {
  TimingSummary t;
  for (const char* text : {"3ms  / 30Hz", "1ms  / 31Hz", "2ms ", "not a timing text",
                           "40ms  / 20Hz", "99999999999999999999ms ", "5ms",
                           "7ms  / 99999999999999999999Hz", "8ms  / 99Hzz", "9ms  / 98HzHz"})
    t.Add(text);
  // A number too large to count, or a text that is not the panel's, is no frame; a rate that
  // cannot be read is no rate.
  EXPECT_EQ(t.frames, 7);
  EXPECT_EQ(t.MedianLedMs(), 7);  // of 1, 2, 3, 7, 8, 9, 40: the upper median
  EXPECT_EQ(t.MaxLedMs(), 40);
  EXPECT_EQ(t.MedianHz(), 30);          // of 20, 30, 31
  EXPECT_EQ(t.LedPercentileMs(50), 7);  // the smallest with half at or below it
  EXPECT_EQ(t.LedPercentileMs(75), 9);
  EXPECT_EQ(t.LedPercentileMs(95), 40);
  EXPECT_EQ(t.LedPercentileMs(0), 1);
}

}  // namespace
}  // namespace quarn
