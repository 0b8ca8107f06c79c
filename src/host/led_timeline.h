// Every LED's colour over a run, read from the stand-in library's request trace, as a
// picture: one row per LED, time from left to right, with room at the left for each row's
// name and below for a time axis in seconds (the names and numbers are written by the caller,
// which has fonts).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/image.h"

namespace quarn {

struct LedTimeline {
  std::vector<std::string> leds;           // "<serial>.<function>", in order of first request
  std::vector<std::vector<uint32_t>> hsl;  // per LED, the HslColor of each accepted write
  std::vector<std::vector<int64_t>> ms;    // ... and when the stand-in received it
};

// The name=value words of one trace line ("t=12 root=A device=A function=colorLed1 ...").
std::map<std::string, std::string> TraceFields(const std::string& line);

// Reads the accepted hslColor writes of the trace lines.
LedTimeline ParseLedTrace(const std::vector<std::string>& lines);

struct TimelineLayout {
  int labelWidth = 190;  // left of the rows, for the LEDs' names
  int rowHeight = 16;
  int rowGap = 2;
  int pxPerSecond = 60;
  int axisHeight = 24;  // below the rows, for the ticks and the seconds
};

struct TimelinePicture {
  Image image;
  std::vector<int> rowTops;                // where each LED's row begins
  std::vector<std::pair<int, int>> ticks;  // x of each whole second, and that second
  int axisTop = 0;
};

// Each write colours its LED's row from when it came until the next one (the last until the
// end of the run), in the colour shown on screen for that HslColor.
TimelinePicture RenderLedTimeline(const LedTimeline& timeline, const TimelineLayout& layout = {});

constexpr uint32_t kTimelineBackground = 0x303030;
constexpr uint32_t kTimelineAxis = 0xC0C0C0;

}  // namespace quarn
