// Medians, percentiles and maxima of many durations in fixed memory: the durations are kept
// as counts per 0.1 ms, so a soak of a million frames costs no more than a short run.
#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace quarn {

class DurationStats {
 public:
  void Add(int64_t microseconds);
  int64_t Count() const { return count_; }
  // The p-th percentile (0 to 100) and the maximum, in microseconds rounded to 0.1 ms.
  int64_t Percentile(double p) const;
  int64_t Max() const { return count_ ? max_ : 0; }
  // "median 1.2 / p95 3.4 / p99 5.6 / max 7.8 ms".
  std::string Text() const;

 private:
  std::map<int64_t, int64_t> counts_;  // 0.1 ms bucket -> durations in it
  int64_t count_ = 0;
  int64_t max_ = 0;
};

// The p-th percentile (0 to 100) of values kept as counts (value -> how many): the smallest
// value with at least p percent of all at or below it; 0 when there is none.
int64_t PercentileOfCounts(const std::map<int64_t, int64_t>& counts, int64_t total, double p);

// A duration in microseconds as milliseconds with one decimal ("12.3").
std::string Milliseconds(int64_t microseconds);

}  // namespace quarn
