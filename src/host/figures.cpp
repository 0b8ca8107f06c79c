/*
 * Collects figures as text, with the number and duration forms all ending in the string Add, which
 * alone sets the line format.
 */
#include "host/figures.h"

#include <cstdio>

namespace quarn {

void Figures::Add(const std::string& key, const std::string& value) {
  text_ += key + "=" + value + "\n";
}

void Figures::Add(const std::string& key, int64_t value) { Add(key, std::to_string(value)); }

void Figures::AddDurations(const std::string& key, const DurationStats& stats) {
  Add(key + ".median_ms", Milliseconds(stats.Percentile(50)));
  Add(key + ".p95_ms", Milliseconds(stats.Percentile(95)));
  Add(key + ".p99_ms", Milliseconds(stats.Percentile(99)));
  Add(key + ".max_ms", Milliseconds(stats.Max()));
  Add(key + ".count", stats.Count());
}

// Digits past the second decimal are cut, not rounded: 3529 gives "3.52". The zero padding keeps
// 3050 as "3.05" instead of "3.5".
std::string HundredthsOfMs(int64_t us) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(us / 1000),
                static_cast<long long>(us % 1000 / 10));
  return text;
}

}  // namespace quarn
