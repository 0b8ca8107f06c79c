#include "host/duration_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quarn {

namespace {
constexpr int64_t kBucketUs = 100;
}

void DurationStats::Add(int64_t us) {
  us = std::max<int64_t>(us, 0);
  ++counts_[(us + kBucketUs / 2) / kBucketUs];
  ++count_;
  max_ = std::max(max_, us);
}

int64_t DurationStats::Percentile(double p) const {
  if (count_ == 0) return 0;
  // The smallest duration with at least p percent of all at or below it.
  const int64_t rank = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(p / 100 * count_)));
  int64_t seen = 0;
  for (const auto& [bucket, n] : counts_) {
    seen += n;
    if (seen >= rank) return std::min(bucket * kBucketUs, max_);
  }
  return max_;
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
