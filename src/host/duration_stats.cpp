/*
 * Counts durations in 100 µs buckets, so memory grows with the distinct buckets and not with the
 * number of durations. Percentiles walk those counts in ascending order; the maximum is kept
 * exactly, beside them.
 */
#include "host/duration_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quarn {

namespace {
constexpr int64_t kBucketUs = 100;
}

// Negative durations count as 0. Adding half a bucket rounds to the nearest: 149 goes to bucket 1,
// 150 to bucket 2.
void DurationStats::Add(int64_t us) {
  us = std::max<int64_t>(us, 0);
  ++counts_[(us + kBucketUs / 2) / kBucketUs];
  ++count_;
  max_ = std::max(max_, us);
}

// For p = 50 and five values the rank is ceil(2.5) = 3. The floor of 1 makes p = 0 return the
// smallest value.
int64_t PercentileOfCounts(const std::map<int64_t, int64_t>& counts, int64_t total, double p) {
  if (total == 0) return 0;
  // Counts of frames stay far below 2^53, so the rank is exact in a double.
  const int64_t rank =
      std::max<int64_t>(1, static_cast<int64_t>(std::ceil(p / 100 * static_cast<double>(total))));
  int64_t seen = 0;
  for (const auto& [value, n] : counts) {
    seen += n;
    if (seen >= rank) return value;
  }
  return counts.empty() ? 0 : counts.rbegin()->first;
}

int64_t DurationStats::Percentile(double p) const {
  if (count_ == 0) return 0;
  // Rounding up could exceed the maximum: a lone 160 µs falls in bucket 2, or 200 µs, and is
  // capped to 160.
  return std::min(PercentileOfCounts(counts_, count_, p) * kBucketUs, max_);
}

std::string Milliseconds(int64_t us) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%lld", static_cast<long long>(us / 1000),
                static_cast<long long>(us % 1000 / 100));
  return text;
}

std::string DurationStats::Text() const {
  return "median " + Milliseconds(Percentile(50)) + " / p95 " + Milliseconds(Percentile(95)) +
         " / p99 " + Milliseconds(Percentile(99)) + " / max " + Milliseconds(Max()) + " ms";
}

}  // namespace quarn
