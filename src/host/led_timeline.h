// Every LED's colour over a run, read from the stand-in library's request trace, as a
// picture: one row per LED, one column per frame.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/image.h"

namespace quarn {

struct LedTimeline {
  std::vector<std::string> leds;           // "<serial>.<function>", in order of first request
  std::vector<std::vector<uint32_t>> hsl;  // per LED, the HslColor of each accepted write
};

// The name=value words of one trace line ("t=12 root=A device=A function=colorLed1 ...").
std::map<std::string, std::string> TraceFields(const std::string& line);

// Reads the accepted hslColor writes of the trace lines.
LedTimeline ParseLedTrace(const std::vector<std::string>& lines);

// Each LED a band rowHeight tall, each frame columnWidth wide, in the colour shown on
// screen for that HslColor; a dark line between the rows.
Image RenderLedTimeline(const LedTimeline& timeline, int rowHeight = 16, int columnWidth = 2);

}  // namespace quarn
