// ledtimeline: turns the stand-in library's request trace into a PNG of every LED's colour
// over time: one row per LED, named at its left, and a time axis in seconds below.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "host/led_timeline.h"
#include "host/screenshot.h"

namespace {

// Writes the rows' names and the seconds onto the picture with the system's GUI font.
void Label(quarn::TimelinePicture& p, const quarn::LedTimeline& t, const quarn::TimelineLayout& l) {
  // The text is drawn by GDI on a bitmap of the same size, and the result is copied back over the
  // picture's pixels.
  quarn::Image& image = p.image;
  HDC dc = CreateCompatibleDC(nullptr);
  uint32_t* pixels = nullptr;  // 0x00RRGGBB, as the picture holds them
  HBITMAP dib = quarn::CreatePictureBitmap(dc, image.width, image.height, &pixels);
  // Without a bitmap the picture stays as it was, and main still saves it, only without names and
  // seconds.
  if (!dib) {
    DeleteDC(dc);
    return;
  }
  std::copy(image.pixels.begin(), image.pixels.end(), pixels);
  // The former bitmap and font are kept to be selected again at the end, because a bitmap still
  // selected into a device context cannot be deleted.
  HGDIOBJ oldBitmap = SelectObject(dc, dib);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0xE0, 0xE0, 0xE0));
  for (size_t i = 0; i < t.leds.size(); ++i) {
    // The name ends 6 pixels before the coloured row and is cut with an ellipsis if it is too long
    // for labelWidth. This reads rowTops by the LED's index, which holds because rendering adds
    // one top per LED.
    RECT r = {4, p.rowTops[i], l.labelWidth - 6, p.rowTops[i] + l.rowHeight};
    DrawTextA(dc, t.leds[i].c_str(), -1, &r,
              DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  }
  for (const auto& [x, second] : p.ticks) {
    const std::string text = std::to_string(second);
    // A box of 40 pixels centred on the tick, starting below the tick's own 5 pixels.
    RECT r = {x - 20, p.axisTop + 5, x + 20, p.axisTop + l.axisHeight};
    DrawTextA(dc, text.c_str(), -1, &r, DT_CENTER | DT_TOP | DT_SINGLELINE);
  }
  RECT unit = {4, p.axisTop + 5, l.labelWidth - 6, p.axisTop + l.axisHeight};
  DrawTextA(dc, "time (s)", -1, &unit, DT_RIGHT | DT_TOP | DT_SINGLELINE);
  // GDI may hold drawing calls back in a batch; the flush makes sure that they have reached the
  // bitmap before its memory is read directly.
  GdiFlush();
  // The top byte is cleared to keep the picture's 0x00RRGGBB form, whatever the drawing left
  // there.
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = pixels[i] & 0xFFFFFF;
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(dib);
  DeleteDC(dc);
}

}  // namespace

int main(int argc, char** argv) {
  // Only --help is a success; any other count of arguments is a wrong usage.
  const bool help = argc == 2 && std::string(argv[1]) == "--help";
  if (help || argc != 3) {
    std::fprintf(help ? stdout : stderr,
                 "Usage: ledtimeline TRACE.txt OUT.png\n"
                 "TRACE.txt is the file named by QUARN_STANDIN_TRACE during a run.\n");
    return help ? 0 : 64;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "ledtimeline: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const quarn::LedTimeline t = quarn::ParseLedTrace(lines);
  const quarn::TimelineLayout layout;
  quarn::TimelinePicture picture = quarn::RenderLedTimeline(t, layout);
  Label(picture, t, layout);
  std::string error;
  if (!quarn::SavePng(picture.image, argv[2], error)) {
    std::fprintf(stderr, "ledtimeline: %s\n", error.c_str());
    return 1;
  }
  size_t frames = 0;
  for (const auto& row : t.hsl) frames = row.size() > frames ? row.size() : frames;
  std::printf("%zu LEDs, %zu frames, %zu s: %s\n", t.leds.size(), frames, picture.ticks.size(),
              argv[2]);
  return 0;
}
