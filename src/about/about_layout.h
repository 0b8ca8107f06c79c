// The About window as designed: its texts, the place of each control, and its emblem.
#pragma once
#include <cstdint>
#include <vector>

namespace quarn {

struct AboutLabel {
  int id, left, top, width, height;
  const char* text;
  bool bold;   // the form's font in bold
  bool black;  // black text instead of the window-text colour
};

// Label1 to Label4, in creation order.
extern const AboutLabel kAboutLabels[4];

constexpr int kImage1Left = 8, kImage1Top = 8, kEmblemSize = 64;
constexpr int kButton1Left = 208, kButton1Top = 112, kButton1Width = 75, kButton1Height = 25;

// The 64 x 64 emblem as straight (not premultiplied) 0xAARRGGBB pixels, top row first: a
// ring of the six band hues around a dark disc, transparent outside the ring.
std::vector<uint32_t> EmblemPixels();

}  // namespace quarn
