#include "qapi_standin/standin_layout.h"

#include <algorithm>

namespace quarn::standin {

namespace {
constexpr int kPanelWidth = 144, kGap = 6, kDisc = 18, kDiscStep = 22;
constexpr int kDiscsTop = 40, kDiscsLeft = 8;
// Holds two rows of discs exactly (40 + 2 * 22 + 6 = 90); a third makes the panel 112 high.
constexpr int kMinPanelHeight = 90;

// Rounds up: 7 LEDs give (7 + 5) / 6 = 2 rows, none give 0.
int DiscRows(size_t leds) { return static_cast<int>((leds + kDiscsPerRow - 1) / kDiscsPerRow); }
}  // namespace

namespace {
ModulesLayout LayOut(const std::vector<size_t>& ledsPerModule, int minWidth, size_t perRow) {
  ModulesLayout layout;
  const size_t modules = ledsPerModule.size();
  const int columns = static_cast<int>(std::clamp<size_t>(modules, 1, perRow));
  layout.width = std::max(kGap + columns * (kPanelWidth + kGap), minWidth);
  int top = kGap;
  for (size_t first = 0; first < modules; first += perRow) {
    const size_t last = std::min(modules, first + perRow);
    int rows = 1;
    for (size_t i = first; i < last; ++i) rows = std::max(rows, DiscRows(ledsPerModule[i]));
    const int height = std::max(kMinPanelHeight, kDiscsTop + rows * kDiscStep + kGap);
    for (size_t i = first; i < last; ++i) {
      const int left = kGap + static_cast<int>(i - first) * (kPanelWidth + kGap);
      layout.panels.push_back({left, top, left + kPanelWidth, top + height});
      std::vector<Box> discs;
      for (size_t k = 0; k < ledsPerModule[i]; ++k) {
        const int x = left + kDiscsLeft + static_cast<int>(k % kDiscsPerRow) * kDiscStep;
        const int y = top + kDiscsTop + static_cast<int>(k / kDiscsPerRow) * kDiscStep;
        discs.push_back({x, y, x + kDisc, y + kDisc});
      }
      layout.discs.push_back(std::move(discs));
    }
    top += height + kGap;
  }
  layout.height = std::max(top, kGap + kMinPanelHeight + kGap);
  return layout;
}
}  // namespace

ModulesLayout LayOutModules(const std::vector<size_t>& ledsPerModule, int minWidth, int maxWidth,
                            int maxHeight) {
  ModulesLayout layout = LayOut(ledsPerModule, minWidth, kPanelsPerRow);
  for (size_t perRow = kPanelsPerRow + 1;
       layout.height > maxHeight && perRow <= ledsPerModule.size(); ++perRow) {
    ModulesLayout wider = LayOut(ledsPerModule, minWidth, perRow);
    if (wider.width > maxWidth) break;
    layout = std::move(wider);
  }
  return layout;
}

namespace {
Box MovedTo(const Box& b, int left, int top) {
  return {left, top, left + b.right - b.left, top + b.bottom - b.top};
}
Box OnWork(const Box& b, const Box& work) {
  const int left = std::max(work.left, std::min(b.left, work.right - (b.right - b.left)));
  const int top = std::max(work.top, std::min(b.top, work.bottom - (b.bottom - b.top)));
  return MovedTo(b, left, top);
}
bool Overlap(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
bool Inside(const Box& b, const Box& work) {
  return b.left >= work.left && b.top >= work.top && b.right <= work.right &&
         b.bottom <= work.bottom;
}
}  // namespace

Box PlaceBeside(const Box& window, const Box& work, const Box& avoid) {
  constexpr int kApart = 8;
  const Box start = OnWork(window, work);
  if (!Overlap(start, avoid)) return start;
  const int width = window.right - window.left, height = window.bottom - window.top;
  const Box beside[] = {MovedTo(window, start.left, avoid.bottom + kApart),         // below
                        MovedTo(window, avoid.right + kApart, start.top),           // right
                        MovedTo(window, avoid.left - kApart - width, start.top),    // left
                        MovedTo(window, start.left, avoid.top - kApart - height)};  // above
  for (const Box& b : beside) {
    // Along the side, as far onto the work area as it must; across it, as it is.
    const Box moved = OnWork(b, work);
    const bool across =
        &b == &beside[0] || &b == &beside[3] ? moved.top == b.top : moved.left == b.left;
    if (across && Inside(moved, work) && !Overlap(moved, avoid)) return moved;
  }
  return start;
}

std::string CutToFit(const std::string& text, int width,
                     const std::function<int(const std::string&)>& measure) {
  if (measure(text) <= width) return text;
  // The end first (up to six characters, where serials tell themselves apart), then as much of
  // the head as fits before it.
  for (size_t tail = std::min<size_t>(6, text.size()); tail > 0; --tail) {
    const std::string end = "..." + text.substr(text.size() - tail);
    if (measure(end) > width) continue;
    size_t head = 0;
    while (head + tail < text.size() && measure(text.substr(0, head + 1) + end) <= width) ++head;
    return text.substr(0, head) + end;
  }
  return "...";
}

}  // namespace quarn::standin
