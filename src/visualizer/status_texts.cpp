/*
 * Formats the visualizer's two status texts from plain numbers, without any state.
 */
#include "visualizer/status_texts.h"

namespace quarn {

std::string LedCountText(int64_t ledCount) {
  switch (ledCount) {
    case 0:
      return "No ColorLed found, connect a Quarn-Color module...";
    case 1:
      return "Only one ColorLed found";
    case 2:
      return "Only two ColorLeds found, you should buy som more :-)";
    default:
      return std::to_string(ledCount) + " ColorLeds found";
  }
}

std::string TimingText(int64_t ledUpdateMs, int64_t frameIntervalMs) {
  std::string text = std::to_string(ledUpdateMs) + "ms ";
  // Whole-number division: 16 ms gives 62Hz, and more than 1000 ms gives 0Hz. An interval of zero
  // or less adds no rate, so there is no division by zero.
  if (frameIntervalMs > 0) text += " / " + std::to_string(1000 / frameIntervalMs) + "Hz";
  return text;
}

}  // namespace quarn
