// ledtimeline: turns the stand-in library's request trace into a PNG of every LED's colour
// over time (one row per LED, one column per frame).
#include <cstdio>
#include <fstream>
#include <string>

#include "host/led_timeline.h"
#include "host/screenshot.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) == "--help") {
    std::fprintf(argc == 2 ? stdout : stderr,
                 "Usage: ledtimeline TRACE.txt OUT.png\n"
                 "TRACE.txt is the file named by QUARN_STANDIN_TRACE during a run.\n");
    return argc == 2 ? 0 : 64;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "ledtimeline: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const quarn::LedTimeline t = quarn::ParseLedTrace(lines);
  std::string error;
  if (!quarn::SavePng(quarn::RenderLedTimeline(t), argv[2], error)) {
    std::fprintf(stderr, "ledtimeline: %s\n", error.c_str());
    return 1;
  }
  size_t frames = 0;
  for (const auto& row : t.hsl) frames = row.size() > frames ? row.size() : frames;
  std::printf("%zu LEDs, %zu frames: %s\n", t.leds.size(), frames, argv[2]);
  return 0;
}
