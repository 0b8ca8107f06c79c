// Repaints one panel of a status bar from pixels the bar itself painted earlier for the same
// text. A themed status bar takes milliseconds to repaint (under Wine 2 to 3 ms, most of a
// frame's budget), and the timing panel comes back to the same few texts again and again.
//
// A text not kept yet is painted by the bar's own code, on screen, and the panel's pixels are
// then copied, if no other window covers them, so what is kept is exactly what the bar
// paints; anything that could change its look (another text in another panel, a size, a
// font, colours, a theme) empties the cache.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quarn {

class StatusBarCache {
 public:
  // Subclasses `bar`, caching the pixels of `panel`. The bar stays usable as before.
  StatusBarCache(HWND bar, int panel);
  ~StatusBarCache();
  StatusBarCache(const StatusBarCache&) = delete;
  StatusBarCache& operator=(const StatusBarCache&) = delete;

  static constexpr int kSlots = 16;  // texts kept (10 KB each); the least recently shown goes first

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Paint();
  bool Visible(HDC dc, const RECT& part) const;
  void Keep(const RECT& part);
  bool EnsureCopyBitmap(HDC dc, int w, int h);
  void ReleaseCopyBitmap();
  void Clear();
  void Detach();
  LRESULT Original(UINT msg, WPARAM wp, LPARAM lp) const;

  struct Slot {
    std::string text;
    uint64_t lastUse = 0;  // 0: empty
  };
  Slot* Find(const std::string& text);  // the slot that holds the text, or null

  HWND bar_;
  int panel_;
  WNDPROC original_ = nullptr;
  std::string text_;       // what the panel shows, as the bar was last told
  bool textKnown_ = true;  // false once another text reached the panel another way
  bool insidePaint_ = false;
  RECT part_ = {};                // the panel's rectangle when the slots were filled
  std::vector<uint32_t> pixels_;  // kSlots images of the panel, allocated once per size
  Slot slots_[kSlots];
  uint64_t uses_ = 0;
  // Where a panel is copied from the screen; kept while the bar lives.
  HDC copyDc_ = nullptr;
  HBITMAP copyBitmap_ = nullptr;
  HGDIOBJ copyOld_ = nullptr;
  void* copyBits_ = nullptr;
  int copyWidth_ = 0, copyHeight_ = 0;
};

}  // namespace quarn
