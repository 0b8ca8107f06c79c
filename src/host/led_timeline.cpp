/*
 * Reads trace lines into one row of timed colours per LED and paints those rows as a picture.
 * ParseLedTrace splits each line with TraceFields and fills three parallel lists, which
 * RenderLedTimeline then maps to pixels on a time scale that starts at the earliest write. The
 * picture comes back with the row tops and tick positions, so that a caller can add text in the
 * right places.
 */
#include "host/led_timeline.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

#include "visualizer/hsl_to_rgb.h"
#include "visualizer/raster.h"

namespace quarn {

// Splits at the first '=', so a value may hold further ones. Words without '=' are dropped, and a
// repeated name keeps its last value.
std::map<std::string, std::string> TraceFields(const std::string& line) {
  std::map<std::string, std::string> f;
  std::istringstream words(line);
  for (std::string w; words >> w;) {
    const size_t eq = w.find('=');
    if (eq != std::string::npos) f[w.substr(0, eq)] = w.substr(eq + 1);
  }
  return f;
}

LedTimeline ParseLedTrace(const std::vector<std::string>& lines) {
  LedTimeline t;
  std::map<std::string, size_t> index;
  for (const std::string& line : lines) {
    std::map<std::string, std::string> f = TraceFields(line);
    // Looking up an absent name yields an empty string, so a line without a status or function is
    // skipped here too.
    if (f["status"] != "200" || f["function"].empty() || f["function"] == "module") continue;
    // Rows follow the LEDs' first requests, the greetings of discovery, so their order.
    const std::string led = f["device"] + "." + f["function"];
    auto it = index.find(led);
    // The row is made before the attribute is looked at, so an LED with no colour write still gets
    // a row, left in the background colour. leds, hsl and ms grow together and share one index.
    if (it == index.end()) {
      it = index.emplace(led, t.leds.size()).first;
      t.leds.push_back(led);
      t.hsl.emplace_back();
      t.ms.emplace_back();
    }
    const std::string& v = f["value"];
    if (f["attribute"] != "hslColor" || v.size() < 3 || v.compare(0, 2, "0x") != 0) continue;
    char* end = nullptr;
    const unsigned long hsl = std::strtoul(v.c_str() + 2, &end, 16);
    if (*end) continue;
    t.hsl[it->second].push_back(static_cast<uint32_t>(hsl));
    t.ms[it->second].push_back(std::strtoll(f["t"].c_str(), nullptr, 10));
  }
  return t;
}

TimelinePicture RenderLedTimeline(const LedTimeline& t, const TimelineLayout& l) {
  int64_t first = INT64_MAX, last = INT64_MIN;
  for (const auto& row : t.ms) {
    for (int64_t ms : row) first = std::min(first, ms), last = std::max(last, ms);
  }
  // With no writes at all, first is still above last; both become 0 so that the scale below has a
  // valid start.
  if (first > last) first = last = 0;
  auto x = [&](int64_t ms) {
    // With the default layout and first = 1000, a write at 2500 lands at 190 + 1500 * 60 / 1000 =
    // 280.
    return l.labelWidth + static_cast<int>((ms - first) * l.pxPerSecond / 1000);
  };
  const int end = x(last) + 1;  // the last write shows for a pixel at least
  TimelinePicture p;
  Image& image = p.image;
  image.width = end + 8;
  // At least one row's height is kept, so a trace without LEDs still gives a picture with its
  // axis.
  const int rows = static_cast<int>(std::max<size_t>(t.leds.size(), 1));
  p.axisTop = rows * (l.rowHeight + l.rowGap);
  image.height = p.axisTop + l.axisHeight;
  image.pixels.assign(static_cast<size_t>(image.width) * image.height, kTimelineBackground);
  auto fill = [&image](int x0, int x1, int y0, int y1, uint32_t colour) {
    for (int y = y0; y < y1; ++y) {
      for (int xx = x0; xx < x1; ++xx)
        image.pixels[static_cast<size_t>(y) * image.width + xx] = colour;
    }
  };
  for (size_t led = 0; led < t.hsl.size(); ++led) {
    const int top = static_cast<int>(led) * (l.rowHeight + l.rowGap);
    p.rowTops.push_back(top);
    for (size_t i = 0; i < t.hsl[led].size(); ++i) {
      const int x0 = x(t.ms[led][i]);
      // Writes closer than a pixel share the same x: the earlier one is given one pixel, and the
      // next paints over it.
      const int x1 = i + 1 < t.hsl[led].size() ? x(t.ms[led][i + 1]) : end;
      fill(x0, std::max(x1, x0 + 1), top, top + l.rowHeight,
           ScreenColourToRgb(HslToRgb(t.hsl[led][i])));
    }
  }
  // The axis: a line under the rows and a tick at every whole second.
  fill(l.labelWidth, end, p.axisTop, p.axisTop + 1, kTimelineAxis);
  // A run of 2500 ms gets ticks at 0, 1 and 2 s.
  for (int s = 0; first + 1000 * static_cast<int64_t>(s) <= last; ++s) {
    const int tx = x(first + 1000 * static_cast<int64_t>(s));
    fill(tx, tx + 1, p.axisTop, p.axisTop + 5, kTimelineAxis);
    p.ticks.emplace_back(tx, s);
  }
  return p;
}

}  // namespace quarn
