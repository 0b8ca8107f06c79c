// A run's figures as key=value lines, one a line, for scripts to read by name: the report's
// prose is for people and may be reworded, the keys stay. Durations are in milliseconds with
// the decimals the prose gives them, so a document quoting either quotes the same figure.
#pragma once
#include <cstdint>
#include <string>

#include "host/duration_stats.h"

namespace quarn {

class Figures {
 public:
  // `key` is made of lower-case words joined by '_', a '.' before each narrower part
  // ("frame_cost.text_kept.median_ms"); `value` has no line break.
  void Add(const std::string& key, const std::string& value);
  void Add(const std::string& key, int64_t value);
  // KEY.median_ms, KEY.p95_ms, KEY.p99_ms, KEY.max_ms and KEY.count.
  void AddDurations(const std::string& key, const DurationStats& stats);
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// Microseconds as milliseconds with two decimals ("3.52").
std::string HundredthsOfMs(int64_t microseconds);

}  // namespace quarn
