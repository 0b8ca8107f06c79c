#include "host/timing_summary.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/duration_stats.h"

namespace quarn {

namespace {

// A whole number at the front of text, and where it ends; false when there is none, or one
// too large for 64 bits.
bool Number(const char* text, long long& value, const char*& end) {
  char* stop = nullptr;
  errno = 0;
  value = std::strtoll(text, &stop, 10);
  end = stop;
  return stop != text && errno != ERANGE;
}

const char* SkipBlanks(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

}  // namespace

// "12ms  / 30Hz", or "12ms " when no rate was shown.
void TimingSummary::Add(const std::string& t) {
  long long ms = 0, rate = 0;
  const char* p = nullptr;
  if (!Number(t.c_str(), ms, p) || std::strncmp(p, "ms ", 3) != 0) return;
  ++frames;
  ++led_[ms];
  p = SkipBlanks(p + 3);
  if (*p != '/') return;
  if (Number(SkipBlanks(p + 1), rate, p) && std::strcmp(p, "Hz") == 0) ++hz_[rate];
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
