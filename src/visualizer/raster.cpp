/*
 * Implements the resizing and rectangle painting of the picture. Resize gives the pixel vector a
 * new row length while keeping the overlapping top left part, and Rectangle reduces its area to
 * the raster's bounds before writing through FillRow and Set, which check nothing themselves.
 */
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
  // Rows are copied one by one because the old and new row lengths can differ. Index still uses
  // the old width_, so the members change only after this loop.
  for (int32_t y = 0; y < keepH; ++y) {
    std::copy_n(pixels_.begin() + static_cast<ptrdiff_t>(Index(0, y)), keepW,
                pixels.begin() + static_cast<ptrdiff_t>(y) * width);
  }
  pixels_.swap(pixels);
  width_ = width;
  height_ = height;
}

void Canvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int32_t outerLeft = std::min(x1, x2), outerRight = std::max(x1, x2);
  const int32_t outerTop = std::min(y1, y2), outerBottom = std::max(y1, y2);
  // The outer values are kept for the outline tests: x from -5 to 10 gives left 0, which differs
  // from outerLeft, so the cut-off side gets no line.
  const int32_t left = std::max(outerLeft, 0);
  const int32_t right = std::min(outerRight, raster_.Width());
  const int32_t top = std::max(outerTop, 0);
  const int32_t bottom = std::min(outerBottom, raster_.Height());
  if (left >= right || top >= bottom) return;
  // Whole rows at a time: a frame's painting is then little more than the fill itself.
  for (int32_t y = top; y < bottom; ++y) raster_.FillRow(y, left, right, brush_);
  if (pen_ != PenStyle::Solid) return;
  // The one-pixel outline, where it lies inside the raster.
  if (outerTop == top) raster_.FillRow(top, left, right, kBlack);
  if (outerBottom == bottom) raster_.FillRow(bottom - 1, left, right, kBlack);
  for (int32_t y = top; y < bottom; ++y) {
    if (outerLeft == left) raster_.Set(left, y, kBlack);
    if (outerRight == right) raster_.Set(right - 1, y, kBlack);
  }
}

}  // namespace quarn
