// A picture of 0x00RRGGBB pixels, top row first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarn {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

}  // namespace quarn
