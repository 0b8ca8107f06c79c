#include "visualizer/raster.h"

#include <algorithm>
#include <cstddef>

namespace quarn {

void Raster::Resize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), kWhite);
  const int32_t keepW = std::min(width, width_);
  const int32_t keepH = std::min(height, height_);
  for (int32_t y = 0; y < keepH; ++y) {
    std::copy_n(pixels_.begin() + static_cast<ptrdiff_t>(Index(0, y)), keepW,
                pixels.begin() + static_cast<ptrdiff_t>(y) * width);
  }
  pixels_.swap(pixels);
  width_ = width;
  height_ = height;
}

void Canvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int32_t left = std::max(std::min(x1, x2), 0);
  const int32_t right = std::min(std::max(x1, x2), raster_.Width());
  const int32_t top = std::max(std::min(y1, y2), 0);
  const int32_t bottom = std::min(std::max(y1, y2), raster_.Height());
  const int32_t outerLeft = std::min(x1, x2), outerRight = std::max(x1, x2);
  const int32_t outerTop = std::min(y1, y2), outerBottom = std::max(y1, y2);
  for (int32_t y = top; y < bottom; ++y) {
    for (int32_t x = left; x < right; ++x) {
      const bool edge =
          x == outerLeft || x == outerRight - 1 || y == outerTop || y == outerBottom - 1;
      raster_.Set(x, y, pen_ == PenStyle::Solid && edge ? kBlack : brush_);
    }
  }
}

}  // namespace quarn
