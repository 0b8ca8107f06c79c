// Medians of what the visualizer's timing panel said over a run ("12ms  / 30Hz").
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace quarn {

struct TimingSummary {
  int frames = 0;  // texts that could be read
  int64_t medianLedMs = 0;
  int64_t maxLedMs = 0;
  int64_t medianHz = 0;  // over the texts that carry a rate
};

TimingSummary SummarizeTimingTexts(const std::vector<std::string>& texts);

}  // namespace quarn
