// The stand-in window's layout: every disc inside its own module's panel, panels apart and
// inside the window, for any LED count a module may have and any number of modules.
#include "qapi_standin/standin_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quarn::standin {
namespace {

bool Inside(const Box& inner, const Box& outer) {
  return inner.left > outer.left && inner.top > outer.top && inner.right < outer.right &&
         inner.bottom < outer.bottom;
}
// Apart with a gap between: boxes that touch are not apart (right and bottom are outside).
bool Apart(const Box& a, const Box& b) {
  return a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top;
}

TEST(StandInLayout, EveryDiscInsideItsOwnPanelAndEveryPanelInsideTheWindow) {
  const std::vector<std::vector<size_t>> sets = {
      {},
      {0},
      {2, 2, 2},
      {64},
      {1, 64},
      {6, 7, 12, 13, 64},  // a second row of panels below a module of 64
      {64, 0, 64, 1, 64, 64, 2, 0, 5},
      std::vector<size_t>(40, 64),  // more modules than fit one screen's width
  };
  for (const auto& leds : sets) {
    SCOPED_TRACE(::testing::PrintToString(leds));
    const ModulesLayout layout = LayOutModules(leds, 0);
    ASSERT_EQ(layout.panels.size(), leds.size());
    ASSERT_EQ(layout.discs.size(), leds.size());
    const Box window = {-1, -1, layout.width + 1, layout.height + 1};
    for (size_t i = 0; i < leds.size(); ++i) {
      const Box& panel = layout.panels[i];
      EXPECT_TRUE(Inside(panel, window)) << "panel " << i;
      // Room for the serial and the luminosity above the discs.
      EXPECT_GE(panel.bottom - panel.top, kDetailTop + 16);
      for (size_t j = i + 1; j < leds.size(); ++j) {
        EXPECT_TRUE(Apart(panel, layout.panels[j])) << "panels " << i << " and " << j;
      }
      ASSERT_EQ(layout.discs[i].size(), leds[i]);
      for (size_t k = 0; k < leds[i]; ++k) {
        const Box& disc = layout.discs[i][k];
        EXPECT_TRUE(Inside(disc, panel)) << "module " << i << ", LED " << k;
        // As much room below the discs as on their left.
        EXPECT_GE(panel.bottom - disc.bottom, layout.discs[i][0].left - panel.left) << "LED " << k;
        EXPECT_GE(disc.top, panel.top + kDetailTop + 16) << "over the texts: LED " << k;
        for (size_t m = 0; m < k; ++m) {
          EXPECT_TRUE(Apart(disc, layout.discs[i][m])) << "LEDs " << m << " and " << k;
        }
      }
    }
  }
}

TEST(StandInLayout, RowsOfFourPanelsAndOfSixDiscsInTheOrderShown) {
  const ModulesLayout layout = LayOutModules({7, 1, 1, 1, 1}, 0);
  // Panels fill a row left to right, then the next row starts below the tallest.
  for (int i = 1; i < kPanelsPerRow; ++i) {
    EXPECT_EQ(layout.panels[i].top, layout.panels[0].top);
    EXPECT_GT(layout.panels[i].left, layout.panels[i - 1].left);
  }
  EXPECT_GE(layout.panels[4].top, layout.panels[0].bottom);
  EXPECT_EQ(layout.panels[4].left, layout.panels[0].left);
  // Six discs a row, then the seventh starts the next one.
  const auto& discs = layout.discs[0];
  EXPECT_EQ(discs[5].top, discs[0].top);
  EXPECT_GT(discs[5].left, discs[4].left);
  EXPECT_EQ(discs[6].left, discs[0].left);
  EXPECT_GT(discs[6].top, discs[0].top);
}

TEST(StandInLayout, AsWideAsTheCaptionNeedsAndNoNarrowerThanItsPanels) {
  const ModulesLayout one = LayOutModules({2}, 0);
  EXPECT_EQ(LayOutModules({2}, one.width + 100).width, one.width + 100);
  EXPECT_EQ(LayOutModules({2}, 10).width, one.width);
  EXPECT_GT(LayOutModules({2, 2}, 0).width, one.width);
  EXPECT_EQ(LayOutModules({2, 2, 2, 2, 2}, 0).width, LayOutModules({2, 2, 2, 2}, 0).width);
  EXPECT_GT(LayOutModules({2}, 0).height, 0);
  EXPECT_EQ(LayOutModules({}, 0).height, one.height);  // no module: one empty row
}

// Nine modules of 64 LEDs in four to a row are taller than a 1024 x 768 screen has room for:
// the rows take more panels, as many as it takes, while the row still fits the width.
TEST(StandInLayout, RowsTakeMorePanelsWhenFourWouldBeTallerThanTheScreen) {
  const std::vector<size_t> nine(9, 64);
  const ModulesLayout four = LayOutModules(nine, 0);
  const struct {
    int maxWidth, maxHeight;
    int perRow;  // panels in the first row
  } cases[] = {
      {INT_MAX, INT_MAX, 4},             // room enough: four, as always
      {1018, four.height, 4},            // exactly tall enough for four
      {1018, four.height - 1, 5},        // a pixel less: five, two rows
      {1018, 700, 5},                    // a 1024 x 768 screen, less the frame and the task bar
      {1018, 300, 6},                    // one row needs more than fits the width: as wide as fits
      {four.width, four.height - 1, 4},  // no wider row fits the width: four
      {INT_MAX, four.height / 3, 9},     // only one row is low enough: all nine in it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.maxWidth) + " x " + std::to_string(c.maxHeight));
    const ModulesLayout layout = LayOutModules(nine, 0, c.maxWidth, c.maxHeight);
    int perRow = 1;
    while (perRow < 9 && layout.panels[perRow].top == layout.panels[0].top) ++perRow;
    EXPECT_EQ(perRow, c.perRow);
    if (c.perRow > 4) {
      EXPECT_LE(layout.width, c.maxWidth);
    }
  }
  EXPECT_LE(LayOutModules(nine, 0, 1018, 700).height, 700);
}

// Cut in the middle, the end kept: serials that differ only at their end stay told apart.
TEST(StandInLayout, TextsAreCutInTheMiddleKeepingTheirEnd) {
  const auto chars = [](const std::string& text) { return static_cast<int>(text.size()); };
  const struct {
    std::string text;
    int width;
    std::string shown;
  } cases[] = {
      {"QRN-A", 5, "QRN-A"},                           // fits: whole
      {"WWWWWWWWWWWWWWWWWW01", 14, "WWWWW...WWWW01"},  // the end's six, the head's five
      {"WWWWWWWWWWWWWWWWWW09", 14, "WWWWW...WWWW09"},  // told apart from 01
      {"WWWWWWWWWWWWWWWWWW01", 9, "...WWWW01"},        // the end alone
      {"WWWWWWWWWWWWWWWWWW01", 5, "...01"},            // less of the end
      {"WWWWWWWWWWWWWWWWWW01", 2, "..."},              // nothing fits
      {"ABCDEFGHIJ", 9, "...EFGHIJ"},                  // the end before the head
  };
  for (const auto& c : cases) EXPECT_EQ(CutToFit(c.text, c.width, chars), c.shown) << c.text;
}

// The stand-in's window beside the plug-in's, on screens from the smallest up: always on the
// work area where it fits, and clear of the plug-in's window whenever any place on the work area
// is (8 pixels apart from it, found by trying every place), else where it was put on the screen.
TEST(StandInLayout, TheWindowIsPlacedClearOfThePlugInsWheneverTheScreenHasRoom) {
  // The plug-in's window where it opens at 96 DPI, and moved low by its user.
  const Box plugins[] = {{290, 94, 679, 300}, {290, 430, 679, 636}};
  const Box screens[] = {{0, 0, 1024, 738}, {0, 0, 800, 570}, {0, 0, 1920, 1050}};
  const struct {
    int left, top, width, height;
  } windows[] = {
      {293, 340, 300, 200},  // fits below
      {293, 340, 600, 440},  // below on the larger screens only
      {293, 340, 330, 700},  // too tall for below: right of it, where the screen is wide enough
      {293, 340, 280, 560},  // left of it on the smaller screens
      {293, 340, 906, 755},  // no room anywhere on the smaller screens
      {293, 340, 900, 300},  // only above it, once it is low
      {-50, 900, 200, 100},  // off the screen to start with
  };
  constexpr int kApart = 8;
  for (const Box& plugin : plugins) {
    for (const Box& work : screens) {
      for (const auto& w : windows) {
        SCOPED_TRACE("the plug-in's at " + std::to_string(plugin.top) + ", " +
                     std::to_string(work.right) + "x" + std::to_string(work.bottom) + ", " +
                     std::to_string(w.width) + "x" + std::to_string(w.height) + " at " +
                     std::to_string(w.left) + "," + std::to_string(w.top));
        const Box window = {w.left, w.top, w.left + w.width, w.top + w.height};
        const Box placed = PlaceBeside(window, work, plugin);
        EXPECT_EQ(placed.right - placed.left, w.width);
        EXPECT_EQ(placed.bottom - placed.top, w.height);
        const bool fits = w.width <= work.right - work.left && w.height <= work.bottom - work.top;
        EXPECT_GE(placed.left, work.left);
        EXPECT_GE(placed.top, work.top);
        if (fits) {
          EXPECT_LE(placed.right, work.right);
          EXPECT_LE(placed.bottom, work.bottom);
        }
        bool room = false;
        for (int x = work.left; !room && x + w.width <= work.right; ++x) {
          for (int y = work.top; !room && y + w.height <= work.bottom; y += 2) {
            room = x + w.width + kApart <= plugin.left || x >= plugin.right + kApart ||
                   y + w.height + kApart <= plugin.top || y >= plugin.bottom + kApart;
          }
        }
        const bool covers = placed.left < plugin.right && plugin.left < placed.right &&
                            placed.top < plugin.bottom && plugin.top < placed.bottom;
        if (room) {
          EXPECT_FALSE(covers);
          // Moved off it: kApart from it, on the side it went to.
          const int onLeft = std::max(work.left, std::min(w.left, work.right - w.width));
          const int onTop = std::max(work.top, std::min(w.top, work.bottom - w.height));
          const bool coveredOnScreen = onLeft < plugin.right && plugin.left < onLeft + w.width &&
                                       onTop < plugin.bottom && plugin.top < onTop + w.height;
          if (coveredOnScreen) {
            EXPECT_TRUE(
                placed.right + kApart <= plugin.left || placed.left >= plugin.right + kApart ||
                placed.bottom + kApart <= plugin.top || placed.top >= plugin.bottom + kApart);
          }
        } else {
          // Nowhere clear of it: where it was, moved onto the screen only.
          EXPECT_EQ(placed.left, std::max(work.left, std::min(w.left, work.right - w.width)));
          EXPECT_EQ(placed.top, std::max(work.top, std::min(w.top, work.bottom - w.height)));
        }
        // Clear of it where it was: moved only onto the screen.
        const bool clearWhereItWas = !(w.left < plugin.right && plugin.left < w.left + w.width &&
                                       w.top < plugin.bottom && plugin.top < w.top + w.height);
        if (clearWhereItWas && fits && w.left >= work.left && w.top >= work.top &&
            w.left + w.width <= work.right && w.top + w.height <= work.bottom) {
          EXPECT_EQ(placed.left, w.left);
          EXPECT_EQ(placed.top, w.top);
        }
      }
    }
  }
}

}  // namespace
}  // namespace quarn::standin
