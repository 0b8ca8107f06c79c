#include "visualizer/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quarn {
namespace {

int Count(const Raster& r, uint32_t colour) {
  int n = 0;
  for (uint32_t p : r.Pixels()) n += p == colour;
  return n;
}

class CanvasTest : public testing::Test {
 protected:
  CanvasTest() : canvas(raster) {
    raster.SetWidth(10);
    raster.SetHeight(8);
    canvas.SetPenStyle(PenStyle::Clear);
  }
  Raster raster;
  Canvas canvas;
};

// Red and blue change places, green stays, and whatever is above the colour is dropped.
TEST(ScreenColour, InTheByteOrderOfADibAndBack) {
  struct {
    uint32_t screen, rgb;
  } cases[] = {{0x0000FF, 0xFF0000}, {0x00FF00, 0x00FF00},   {0xFF0000, 0x0000FF},
               {0xFE009B, 0x9B00FE}, {0x12345678, 0x785634}, {0xFFFFFFFF, 0xFFFFFF}};
  for (const auto& c : cases) {
    EXPECT_EQ(ScreenColourToRgb(c.screen), c.rgb) << std::hex << c.screen;
    EXPECT_EQ(RgbToScreenColour(c.rgb), c.screen & 0xFFFFFF) << std::hex << c.rgb;
  }
  static_assert(ScreenColourToRgb(0x0000FF) == 0xFF0000, "usable where a constant is needed");
}

TEST_F(CanvasTest, FillsHalfOpenAreaWhateverTheCornerOrder) {
  canvas.SetBrushColor(0x123456);
  canvas.Rectangle(6, 8, 2, 5);  // rows 5..7, columns 2..5
  EXPECT_EQ(Count(raster, 0x123456), 4 * 3);
  EXPECT_EQ(raster.At(2, 5), 0x123456u);
  EXPECT_EQ(raster.At(5, 7), 0x123456u);
  EXPECT_EQ(raster.At(6, 7), kWhite);
  EXPECT_EQ(raster.At(2, 4), kWhite);
}

TEST_F(CanvasTest, EmptyAndOutsideRectanglesPaintNothing) {
  canvas.SetBrushColor(kBlack);
  canvas.Rectangle(3, 8, 5, 8);     // zero height
  canvas.Rectangle(4, 0, 4, 8);     // zero width
  canvas.Rectangle(-5, -5, 0, 20);  // left of the raster
  canvas.Rectangle(10, 0, 30, 8);   // right of it
  EXPECT_EQ(Count(raster, kBlack), 0);
}

TEST_F(CanvasTest, ClipsToTheRaster) {
  canvas.SetBrushColor(kBlack);
  canvas.Rectangle(-3, -3, 100, 100);
  EXPECT_EQ(Count(raster, kBlack), 80);
}

TEST_F(CanvasTest, SolidPenOutlinesInBlack) {
  canvas.SetPenStyle(PenStyle::Solid);
  canvas.SetBrushColor(0x00FF00);
  canvas.Rectangle(1, 1, 5, 4);  // 4 x 3: the middle row's two inner pixels are filled
  EXPECT_EQ(Count(raster, 0x00FF00), 2);
  EXPECT_EQ(Count(raster, kBlack), 10);
  EXPECT_EQ(raster.At(2, 2), 0x00FF00u);
  EXPECT_EQ(raster.At(1, 1), kBlack);
}

// The canvas's rule pixel by pixel: inside the half-open area and the raster, the brush; on
// the area's outermost rows and columns, black with a solid pen.
uint32_t ExpectedPixel(int x, int y, int x1, int y1, int x2, int y2, bool solid, uint32_t brush,
                       uint32_t before) {
  const int l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
  if (x < l || x >= r || y < t || y >= b) return before;
  const bool edge = x == l || x == r - 1 || y == t || y == b - 1;
  return solid && edge ? kBlack : brush;
}

TEST_F(CanvasTest, EveryRectangleAsThePixelRuleSays) {
  // Corners in and beyond the 10 x 8 raster, in either order, with both pens.
  const int xs[] = {-2, 0, 1, 4, 9, 10, 12}, ys[] = {-1, 0, 3, 7, 8, 9};
  uint32_t brush = 0x010101;
  for (bool solid : {false, true}) {
    canvas.SetPenStyle(solid ? PenStyle::Solid : PenStyle::Clear);
    for (int x1 : xs) {
      for (int x2 : xs) {
        for (int y1 : ys) {
          for (int y2 : ys) {
            const std::vector<uint32_t> before = raster.Pixels();
            brush += 0x010203;
            canvas.SetBrushColor(brush);
            canvas.Rectangle(x1, y1, x2, y2);
            for (int y = 0; y < 8; ++y) {
              for (int x = 0; x < 10; ++x) {
                ASSERT_EQ(raster.At(x, y),
                          ExpectedPixel(x, y, x1, y1, x2, y2, solid, brush, before[y * 10 + x]))
                    << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ") solid " << solid
                    << " at " << x << "," << y;
              }
            }
          }
        }
      }
    }
  }
}

// Every pixel that stays inside, the top row and left column included, keeps its colour.
TEST(Raster, ResizeKeepsEveryPixelThatStaysInside) {
  struct {
    int32_t w, h;
  } sizes[] = {{5, 4}, {3, 2}, {7, 6}, {1, 1}, {6, 3}};
  for (const auto& to : sizes) {
    Raster r;
    r.SetWidth(5);
    r.SetHeight(4);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 5; ++x) r.Set(x, y, static_cast<uint32_t>(y * 16 + x + 1));
    r.SetWidth(to.w);
    r.SetHeight(to.h);
    for (int32_t y = 0; y < to.h; ++y) {
      for (int32_t x = 0; x < to.w; ++x) {
        const uint32_t kept = x < 5 && y < 4 ? static_cast<uint32_t>(y * 16 + x + 1) : kWhite;
        EXPECT_EQ(r.At(x, y), kept) << to.w << "x" << to.h << " at " << x << "," << y;
      }
    }
  }
}

TEST(Raster, ResizeKeepsWhatStaysInside) {
  Raster r;
  r.SetWidth(4);
  EXPECT_EQ(r.Pixels().size(), 0u);
  r.SetHeight(3);
  r.Set(1, 2, 0x42);
  r.Set(3, 0, 0x43);
  r.SetWidth(2);
  r.SetHeight(5);
  EXPECT_EQ(r.Width(), 2);
  EXPECT_EQ(r.Height(), 5);
  EXPECT_EQ(r.At(1, 2), 0x42u);
  EXPECT_EQ(r.At(1, 4), kWhite);
  EXPECT_EQ(Count(r, 0x43), 0);
  r.SetWidth(-1);
  EXPECT_EQ(r.Width(), 0);
  EXPECT_TRUE(r.Pixels().empty());
}

}  // namespace
}  // namespace quarn
