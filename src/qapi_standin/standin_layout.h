// Where the stand-in's window puts each simulated module's panel and each LED's disc: panels
// four to a row (more when four would make the window taller than the screen has room for),
// discs six to a row inside their panel, every row of panels as tall as its module with the
// most LEDs needs, and the whole at least as wide as the window's caption.
#pragma once
#include <climits>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quarn::standin {

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom outside, as Windows' RECT
};

struct ModulesLayout {
  int width = 0, height = 0;            // of the client area
  std::vector<Box> panels;              // a module's box, one a module
  std::vector<std::vector<Box>> discs;  // its LEDs' discs, one a LED
};

inline constexpr int kPanelsPerRow = 4, kDiscsPerRow = 6;
// Where a panel's text lines are, from its top-left corner.
inline constexpr int kTextLeft = 6, kSerialTop = 4, kDetailTop = 20;

// ledsPerModule: each module's number of LEDs, in the order shown. minWidth: the narrowest client
// area that shows the whole caption. maxWidth and maxHeight: the client area the screen has room
// for; rows take more than four panels while four would be taller than maxHeight and the row
// still fits maxWidth.
ModulesLayout LayOutModules(const std::vector<size_t>& ledsPerModule, int minWidth,
                            int maxWidth = INT_MAX, int maxHeight = INT_MAX);

// Where a window `window` goes on the work area `work` beside another window `avoid` (the
// plug-in's), without covering it: moved as little as it takes onto the work area, then, if it
// covers `avoid` there, below, right of, left of or above `avoid`, the first of these where it
// lies wholly on the work area and covers nothing of `avoid`. Where no such place is (the screen
// has no room for both), it stays where it was moved onto the work area. A window larger than
// the work area keeps its top-left corner on it.
Box PlaceBeside(const Box& window, const Box& work, const Box& avoid);

// The text as it fits `width` by `measure`: whole, or its head and its end around "...", so that
// serials that differ only at their end stay told apart.
std::string CutToFit(const std::string& text, int width,
                     const std::function<int(const std::string&)>& measure);

}  // namespace quarn::standin
