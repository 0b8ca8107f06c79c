// An in-memory picture of screen colours, and the canvas that paints filled rectangles on it.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarn {

// Screen colours: red in bits 0-7, green 8-15, blue 16-23.
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;

// A screen colour in the byte order of pictures and 32-bit DIBs: 0x00RRGGBB. One byte swap and
// one shift: the window converts its whole bitmap with it every frame.
constexpr uint32_t ScreenColourToRgb(uint32_t c) { return __builtin_bswap32(c) >> 8; }
// And back: the same swap of red and blue.
constexpr uint32_t RgbToScreenColour(uint32_t rgb) { return ScreenColourToRgb(rgb); }

class Raster {
 public:
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // Resizing keeps the pixels that stay inside; new pixels are white, as in a fresh bitmap.
  void SetWidth(int32_t width) { Resize(width, height_); }
  void SetHeight(int32_t height) { Resize(width_, height); }
  uint32_t At(int32_t x, int32_t y) const { return pixels_[Index(x, y)]; }
  void Set(int32_t x, int32_t y, uint32_t colour) { pixels_[Index(x, y)] = colour; }
  // Pixels x0 up to, not including, x1 of row y; the caller keeps them inside the raster.
  void FillRow(int32_t y, int32_t x0, int32_t x1, uint32_t colour) {
    std::fill(pixels_.begin() + static_cast<ptrdiff_t>(Index(x0, y)),
              pixels_.begin() + static_cast<ptrdiff_t>(Index(x1, y)), colour);
  }
  // Row-major, top row first.
  const std::vector<uint32_t>& Pixels() const { return pixels_; }

 private:
  size_t Index(int32_t x, int32_t y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
  }
  void Resize(int32_t width, int32_t height);

  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint32_t> pixels_;
};

enum class PenStyle { Solid, Clear };

// A bitmap canvas: rectangles are filled with the brush colour; a solid pen also draws a
// one-pixel outline in the pen colour (black).
class Canvas {
 public:
  explicit Canvas(Raster& raster) : raster_(raster) {}
  void SetPenStyle(PenStyle style) { pen_ = style; }
  void SetBrushColor(uint32_t colour) { brush_ = colour; }
  // Fills the area between the two corners (given in either order): columns from the smaller
  // x up to, not including, the larger one, and likewise rows. Clipped to the raster.
  void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

 private:
  Raster& raster_;
  PenStyle pen_ = PenStyle::Solid;
  uint32_t brush_ = kWhite;
};

}  // namespace quarn
