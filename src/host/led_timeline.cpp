#include "host/led_timeline.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

#include "visualizer/hsl_to_rgb.h"
#include "visualizer/raster.h"

namespace quarn {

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
    if (f["status"] != "200" || f["function"].empty() || f["function"] == "module") continue;
    // Rows follow the LEDs' first requests, the greetings of discovery, so their order.
    const std::string led = f["device"] + "." + f["function"];
    auto it = index.find(led);
    if (it == index.end()) {
      it = index.emplace(led, t.leds.size()).first;
      t.leds.push_back(led);
      t.hsl.emplace_back();
    }
    const std::string& v = f["value"];
    if (f["attribute"] != "hslColor" || v.size() < 3 || v.compare(0, 2, "0x") != 0) continue;
    char* end = nullptr;
    const unsigned long hsl = std::strtoul(v.c_str() + 2, &end, 16);
    if (!*end) t.hsl[it->second].push_back(static_cast<uint32_t>(hsl));
  }
  return t;
}

Image RenderLedTimeline(const LedTimeline& t, int rowHeight, int columnWidth) {
  constexpr int kGap = 2;
  constexpr uint32_t kGapColour = 0x303030;
  size_t frames = 0;
  for (const auto& row : t.hsl) frames = std::max(frames, row.size());
  Image image;
  image.width = static_cast<int>(std::max<size_t>(frames, 1)) * columnWidth;
  image.height = static_cast<int>(std::max<size_t>(t.leds.size(), 1)) * (rowHeight + kGap);
  image.pixels.assign(static_cast<size_t>(image.width) * image.height, kGapColour);
  for (size_t led = 0; led < t.hsl.size(); ++led) {
    for (size_t f = 0; f < t.hsl[led].size(); ++f) {
      const uint32_t rgb = ScreenColourToRgb(HslToRgb(t.hsl[led][f]));
      for (int y = 0; y < rowHeight; ++y) {
        for (int x = 0; x < columnWidth; ++x) {
          const size_t py = led * static_cast<size_t>(rowHeight + kGap) + static_cast<size_t>(y);
          image.pixels[py * static_cast<size_t>(image.width) +
                       f * static_cast<size_t>(columnWidth) + static_cast<size_t>(x)] = rgb;
        }
      }
    }
  }
  return image;
}

}  // namespace quarn
