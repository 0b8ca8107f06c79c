// ledplot: draws the LED update time against the number of LEDs, one line per device latency,
// from a table of "latency leds median_ms" lines, as a PNG.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/screenshot.h"

namespace {

// The margins leave a plot of 450 x 330 pixels; the wide right one holds the key of latencies.
constexpr int kWidth = 640, kHeight = 400, kLeft = 60, kRight = 130, kTop = 20, kBottom = 50;

struct Point {
  double leds, ms;
};

}  // namespace

int main(int argc, char** argv) {
  // Only --help is a success; any other count of arguments is a wrong usage.
  const bool help = argc == 2 && std::string(argv[1]) == "--help";
  if (help || argc != 3) {
    std::fprintf(help ? stdout : stderr,
                 "Usage: ledplot TABLE.txt OUT.png\n"
                 "TABLE.txt: lines of \"latency_ms leds median_update_ms\".\n");
    return help ? 0 : 64;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "ledplot: cannot read %s\n", argv[1]);
    return 1;
  }
  std::map<int, std::vector<Point>> lines;  // by latency
  // Starting at 1 keeps the divisions in X and Y away from zero when the table is empty or holds
  // only zeros.
  double maxLeds = 1, maxMs = 1;
  for (std::string text; std::getline(in, text);) {
    std::istringstream words(text);
    int latency = 0;
    Point p{};
    // A line that does not start with three numbers, such as a heading or a blank line, is skipped
    // without a message.
    if (!(words >> latency >> p.leds >> p.ms)) continue;
    lines[latency].push_back(p);
    maxLeds = std::max(maxLeds, p.leds);
    maxMs = std::max(maxMs, p.ms);
  }
  // Rounds up to the next multiple of 5, strictly above the largest value: 12 gives 15, and 10
  // gives 15 as well. The five grid steps then fall on whole milliseconds.
  maxMs = (static_cast<int>(maxMs / 5) + 1) * 5.0;
  HDC dc = CreateCompatibleDC(nullptr);
  uint32_t* pixels = nullptr;
  HBITMAP dib = quarn::CreatePictureBitmap(dc, kWidth, kHeight, &pixels);
  if (!dib) {
    std::fprintf(stderr, "ledplot: cannot make a %d x %d picture: out of memory?\n", kWidth,
                 kHeight);
    DeleteDC(dc);
    return 1;
  }
  HGDIOBJ oldBitmap = SelectObject(dc, dib);
  RECT all = {0, 0, kWidth, kHeight};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  const int plotW = kWidth - kLeft - kRight, plotH = kHeight - kTop - kBottom;
  // The largest LED count lands on the right edge, x = 60 + 450 = 510.
  auto X = [&](double leds) { return kLeft + static_cast<int>(leds / maxLeds * plotW); };
  // Pixel rows count downwards, so the value is taken off the bottom edge: 0 ms is y = 350 and
  // maxMs is y = 20.
  auto Y = [&](double ms) { return kTop + plotH - static_cast<int>(ms / maxMs * plotH); };
  // Axes, grid and their numbers.
  HPEN grid = CreatePen(PS_DOT, 1, RGB(200, 200, 200));
  for (int i = 0; i <= 5; ++i) {
    const double ms = maxMs * i / 5;
    SelectObject(dc, grid);
    MoveToEx(dc, kLeft, Y(ms), nullptr);
    LineTo(dc, kLeft + plotW, Y(ms));
    char label[32];
    std::snprintf(label, sizeof label, "%g", ms);
    RECT r = {0, Y(ms) - 7, kLeft - 6, Y(ms) + 7};
    DrawTextA(dc, label, -1, &r, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
  }
  // The x axis is numbered only where a measurement lies. Latencies measured at the same LED count
  // draw the same number at the same place, which leaves one readable label.
  for (const auto& line : lines) {
    for (const Point& p : line.second) {
      char label[32];
      std::snprintf(label, sizeof label, "%g", p.leds);
      RECT r = {X(p.leds) - 20, kTop + plotH + 4, X(p.leds) + 20, kTop + plotH + 18};
      DrawTextA(dc, label, -1, &r, DT_CENTER | DT_SINGLELINE);
    }
  }
  // Besides drawing the axes, this takes the grid pen out of the DC, so that it can be deleted at
  // the end.
  SelectObject(dc, GetStockObject(BLACK_PEN));
  MoveToEx(dc, kLeft, kTop, nullptr);
  LineTo(dc, kLeft, kTop + plotH);
  LineTo(dc, kLeft + plotW, kTop + plotH);
  RECT xTitle = {kLeft, kHeight - 24, kLeft + plotW, kHeight - 6};
  DrawTextA(dc, "colour LEDs (2 per module)", -1, &xTitle, DT_CENTER | DT_SINGLELINE);
  RECT yTitle = {4, 2, kLeft + 200, 18};
  DrawTextA(dc, "LED update of a frame, median (ms)", -1, &yTitle, DT_LEFT | DT_SINGLELINE);
  // One line per latency, each with its key at the right.
  const COLORREF colours[] = {RGB(30, 90, 200), RGB(200, 80, 30), RGB(40, 150, 60),
                              RGB(150, 40, 150)};
  int key = 0;
  for (auto& [latency, points] : lines) {
    // The table may list its points in any order; sorted by LED count, the line runs from left to
    // right without doubling back.
    std::sort(points.begin(), points.end(),
              [](const Point& a, const Point& b) { return a.leds < b.leds; });
    // The colours repeat after four latencies, so a fifth is drawn in the first one's colour and
    // only its place in the key tells them apart.
    HPEN pen = CreatePen(PS_SOLID, 2, colours[key % 4]);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    for (size_t i = 0; i < points.size(); ++i) {
      if (i == 0)
        MoveToEx(dc, X(points[i].leds), Y(points[i].ms), nullptr);
      else
        LineTo(dc, X(points[i].leds), Y(points[i].ms));
    }
    for (const Point& p : points)
      Ellipse(dc, X(p.leds) - 3, Y(p.ms) - 3, X(p.leds) + 4, Y(p.ms) + 4);
    // Key rows are 20 pixels apart, from y = 30, in the rising order of latency that the map
    // gives.
    const int ky = kTop + 10 + 20 * key;
    MoveToEx(dc, kLeft + plotW + 12, ky, nullptr);
    LineTo(dc, kLeft + plotW + 36, ky);
    const std::string label = "latency " + std::to_string(latency) + " ms";
    TextOutA(dc, kLeft + plotW + 40, ky - 7, label.c_str(), static_cast<int>(label.size()));
    // A pen must be out of the DC before it is deleted, as GDI does not delete a selected one.
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    ++key;
  }
  // GDI may batch its drawing; without the flush, the pixels read directly below could lack the
  // last calls.
  GdiFlush();
  quarn::Image image;
  image.width = kWidth;
  image.height = kHeight;
  // Copied while the bitmap still exists, since pixels points into its memory.
  image.pixels.assign(pixels, pixels + kWidth * kHeight);
  // Image holds 0x00RRGGBB, so whatever the drawing left in the top byte is cleared.
  for (uint32_t& p : image.pixels) p &= 0xFFFFFF;
  SelectObject(dc, oldBitmap);
  DeleteObject(dib);
  DeleteObject(grid);
  DeleteDC(dc);
  std::string error;
  if (!quarn::SavePng(image, argv[2], error)) {
    std::fprintf(stderr, "ledplot: %s\n", error.c_str());
    return 1;
  }
  std::printf("ledplot: %zu lines: %s\n", lines.size(), argv[2]);
  return 0;
}
