// What the visualizer's timing panel said over a run ("12ms  / 30Hz"), gathered frame by
// frame in fixed memory.
#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace quarn {

class TimingSummary {
 public:
  // Adds one frame's text; texts that are not timing texts are skipped.
  void Add(const std::string& text);
  int frames = 0;  // texts that could be read
  int64_t MedianLedMs() const { return Median(led_); }
  // The p-th percentile (0 to 100) of the LED update times, in ms.
  int64_t LedPercentileMs(double p) const;
  int64_t MaxLedMs() const { return led_.empty() ? 0 : led_.rbegin()->first; }
  int64_t MedianHz() const { return Median(hz_); }  // over the texts that carry a rate

 private:
  static int64_t Median(const std::map<int64_t, int64_t>& counts);
  std::map<int64_t, int64_t> led_, hz_;  // value -> frames with it
};

}  // namespace quarn
