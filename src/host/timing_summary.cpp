#include "host/timing_summary.h"

#include <cstdio>

#include "host/duration_stats.h"

namespace quarn {

void TimingSummary::Add(const std::string& t) {
  long long ms = 0, rate = 0;
  char tail[4] = "";
  const int n = std::sscanf(t.c_str(), "%lldms  / %lld%3s", &ms, &rate, tail);
  if (n < 1 || t.find("ms ") == std::string::npos) return;
  ++frames;
  ++led_[ms];
  if (n == 3 && std::string(tail) == "Hz") ++hz_[rate];
}

int64_t TimingSummary::LedPercentileMs(double p) const {
  return PercentileOfCounts(led_, frames, p);
}

int64_t TimingSummary::Median(const std::map<int64_t, int64_t>& counts) {
  int64_t total = 0;
  for (const auto& entry : counts) total += entry.second;
  // The upper median, as the middle element of the sorted values.
  int64_t seen = 0;
  for (const auto& [value, n] : counts) {
    seen += n;
    if (seen > total / 2) return value;
  }
  return 0;
}

}  // namespace quarn
