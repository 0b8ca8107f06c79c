#include "host/timing_summary.h"

#include <algorithm>
#include <cstdio>

namespace quarn {

namespace {
int64_t Median(std::vector<int64_t> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}
}  // namespace

TimingSummary SummarizeTimingTexts(const std::vector<std::string>& texts) {
  std::vector<int64_t> led, hz;
  for (const std::string& t : texts) {
    long long ms = 0, rate = 0;
    char tail[4] = "";
    const int n = std::sscanf(t.c_str(), "%lldms  / %lld%3s", &ms, &rate, tail);
    if (n < 1 || t.find("ms ") == std::string::npos) continue;
    led.push_back(ms);
    if (n == 3 && std::string(tail) == "Hz") hz.push_back(rate);
  }
  TimingSummary s;
  s.frames = static_cast<int>(led.size());
  s.medianLedMs = Median(led);
  s.maxLedMs = led.empty() ? 0 : *std::max_element(led.begin(), led.end());
  s.medianHz = Median(hz);
  return s;
}

}  // namespace quarn
