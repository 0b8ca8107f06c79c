/*
 * Sits in front of a status bar's window procedure and answers paints from stored pixels where it
 * can. A window property leads from the window back to the object; on their way to the bar, other
 * messages set the current key, empty the slots or leave both alone. A paint looks the key up: a
 * hit is copied to the screen, a miss is painted by the bar and, if possible, read back into a
 * slot. The panel rectangle fixes the size of the stored images.
 */
#include "win32/status_bar_cache.h"

#include <commctrl.h>

#include <cstring>

#include "win32/top_down_bitmap.h"

namespace quarn {

namespace {

const char kCacheProperty[] = "QuarnwickStatusBarCache";

bool Within(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Messages that neither change what the bar shows nor how it paints.
bool ChangesNothing(UINT msg) {
  // A message missing here only costs a needless clear, while one listed wrongly would let
  // outdated pixels be shown.
  switch (msg) {
    case WM_NCPAINT:
    case WM_NCHITTEST:
    case WM_SETCURSOR:
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_GETFONT:
    case WM_GETOBJECT:
    case WM_PRINT:
    case WM_PRINTCLIENT:
    case WM_SHOWWINDOW:
    case WM_WINDOWPOSCHANGING:
    case WM_MOVE:
    case WM_NOTIFYFORMAT:
    case WM_QUERYUISTATE:
    case SB_GETTEXTA:
    case SB_GETTEXTW:
    case SB_GETTEXTLENGTHA:
    case SB_GETTEXTLENGTHW:
    case SB_GETPARTS:
    case SB_GETRECT:
    case SB_GETBORDERS:
    case SB_ISSIMPLE:
    case SB_GETICON:
    case SB_GETTIPTEXTA:
    case SB_GETTIPTEXTW:
      return true;
    default:
      return false;
  }
}

}  // namespace

StatusBarCache::StatusBarCache(HWND bar, int panel) : bar_(bar), panel_(panel) {
  char text[512] = "";
  if (LOWORD(SendMessageA(bar, SB_GETTEXTLENGTHA, static_cast<WPARAM>(panel), 0)) < sizeof text) {
    SendMessageA(bar, SB_GETTEXTA, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(text));
  }
  text_ = text;
  // The property comes before the new procedure, because Proc looks the object up from its first
  // message on.
  if (SetPropA(bar, kCacheProperty, this)) {
    original_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
  }
  if (!original_) RemovePropA(bar, kCacheProperty);
}

StatusBarCache::~StatusBarCache() { Detach(); }

void StatusBarCache::Detach() {
  if (bar_ && original_) {
    SetWindowLongPtrA(bar_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
    RemovePropA(bar_, kCacheProperty);
  }
  // With bar_ null, the destructor's call after WM_NCDESTROY leaves the destroyed window alone.
  bar_ = nullptr;
  ReleaseCopyBitmap();
}

LRESULT StatusBarCache::Original(UINT msg, WPARAM wp, LPARAM lp) const {
  return CallWindowProcA(original_, bar_, msg, wp, lp);
}

LRESULT CALLBACK StatusBarCache::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = static_cast<StatusBarCache*>(GetPropA(hwnd, kCacheProperty));
  if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    // Saved first and called with hwnd, because Detach clears bar_, which Original needs.
    const WNDPROC original = self->original_;
    self->Detach();
    return CallWindowProcA(original, hwnd, msg, wp, lp);
  }
  return self->Handle(msg, wp, lp);
}

LRESULT StatusBarCache::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT:
      if (wp == 0) return Paint();
      break;
    case WM_ERASEBKGND:
      if (insidePaint_) return 1;  // the paint covers the whole update region
      break;
    case SB_SETTEXTA:
    case SB_SETTEXTW:
      // The panel's own text, plainly drawn and in 8 bits, is the key. Anything else may
      // change the look, and a text of the panel's that is not known cannot be a key.
      if (msg == SB_SETTEXTA && wp == static_cast<WPARAM>(panel_)) {
        text_ = lp ? reinterpret_cast<const char*>(lp) : "";
        textKnown_ = true;
      } else {
        // The low byte of wParam is the panel, the next one the drawing type: for panel 1, 0x0101
        // differs from 1, so the slots are emptied and the key is unknown until a plain
        // SB_SETTEXTA.
        Clear();
        if (LOBYTE(wp) == panel_) textKnown_ = false;
      }
      break;
    default:
      if (!ChangesNothing(msg)) Clear();
      break;
  }
  return Original(msg, wp, lp);
}

StatusBarCache::Slot* StatusBarCache::Find(const std::string& text) {
  for (Slot& s : slots_) {
    // An empty slot also has an empty text, so without the lastUse test an empty panel text would
    // match it.
    if (s.lastUse && s.text == text) return &s;
  }
  return nullptr;
}

void StatusBarCache::Clear() {
  // pixels_ keeps its memory; a zero lastUse is enough to hide the old images from Find.
  for (Slot& s : slots_) s = Slot{};
}

LRESULT StatusBarCache::Paint() {
  RECT part = {}, update = {};
  Original(SB_GETRECT, static_cast<WPARAM>(panel_), reinterpret_cast<LPARAM>(&part));
  const int w = part.right - part.left, h = part.bottom - part.top;
  // Asked before the bar paints, since painting validates the region. An update from x = 0 to 383
  // is not within a panel that starts at 277, so the bar then paints itself.
  const bool pending = GetUpdateRect(bar_, &update, FALSE) != FALSE;
  Slot* hit =
      pending && textKnown_ && w > 0 && h > 0 && EqualRect(&part, &part_) && Within(update, part)
          ? Find(text_)
          : nullptr;
  if (!hit) {
    // The bar paints itself, on screen, as it would without this class; then what it painted
    // is kept, if all of the panel can be seen.
    const LRESULT result = Original(WM_PAINT, 0, 0);
    if (pending && textKnown_ && w > 0 && h > 0) Keep(part);
    return result;
  }
  hit->lastUse = ++uses_;
  PAINTSTRUCT ps;
  insidePaint_ = true;  // the copy covers the whole update region
  HDC dc = BeginPaint(bar_, &ps);
  insidePaint_ = false;
  if (dc) {
    const size_t slot = static_cast<size_t>(hit - slots_);
    const BITMAPINFO info = TopDownBitmapInfo(w, h);
    // Slot k starts k * w * h pixels in: at 100 by 20, slot 3 starts at 6000. A hit requires part
    // to equal part_, so w and h are the stored size.
    SetDIBitsToDevice(dc, part.left, part.top, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0,
                      0, static_cast<UINT>(h), pixels_.data() + slot * static_cast<size_t>(w) * h,
                      &info, DIB_RGB_COLORS);
  }
  EndPaint(bar_, &ps);
  return 0;
}

bool StatusBarCache::Visible(HDC dc, const RECT& part) const {
  HRGN visible = CreateRectRgn(0, 0, 0, 0);
  bool whole = false;
  // The system region is in screen coordinates; another window over the panel, or a hidden
  // or minimized window, leaves parts of it out.
  if (visible && GetRandomRgn(dc, visible, SYSRGN) == 1) {
    POINT origin = {0, 0};
    ClientToScreen(bar_, &origin);
    RECT onScreen = part;
    OffsetRect(&onScreen, origin.x, origin.y);
    if (HRGN wanted = CreateRectRgnIndirect(&onScreen)) {
      // Nothing of the panel may remain once the visible region is taken away; a failed CombineRgn
      // returns ERROR, which also counts as not whole.
      whole = CombineRgn(wanted, wanted, visible, RGN_DIFF) == NULLREGION;
      DeleteObject(wanted);
    }
  }
  if (visible) DeleteObject(visible);
  return whole;
}

bool StatusBarCache::EnsureCopyBitmap(HDC dc, int w, int h) {
  if (copyDc_ && copyWidth_ == w && copyHeight_ == h) return true;
  ReleaseCopyBitmap();
  copyDc_ = CreateCompatibleDC(dc);
  const BITMAPINFO info = TopDownBitmapInfo(w, h);
  copyBitmap_ =
      copyDc_ ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &copyBits_, nullptr, 0) : nullptr;
  if (!copyBitmap_) {
    ReleaseCopyBitmap();
    return false;
  }
  copyOld_ = SelectObject(copyDc_, copyBitmap_);
  copyWidth_ = w;
  copyHeight_ = h;
  return true;
}

void StatusBarCache::ReleaseCopyBitmap() {
  // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back first.
  if (copyDc_ && copyOld_) SelectObject(copyDc_, copyOld_);
  if (copyBitmap_) DeleteObject(copyBitmap_);
  if (copyDc_) DeleteDC(copyDc_);
  copyDc_ = nullptr;
  copyBitmap_ = nullptr;
  copyOld_ = nullptr;
  copyBits_ = nullptr;
  copyWidth_ = copyHeight_ = 0;
}

void StatusBarCache::Keep(const RECT& part) {
  HDC dc = GetDC(bar_);
  if (!dc) return;
  const int w = part.right - part.left, h = part.bottom - part.top;
  if (Visible(dc, part) && EnsureCopyBitmap(dc, w, h) &&
      BitBlt(copyDc_, 0, 0, w, h, dc, part.left, part.top, SRCCOPY)) {
    // GDI may batch the BitBlt; the flush completes it before copyBits_ is read directly.
    GdiFlush();
    const size_t size = static_cast<size_t>(w) * h;
    if (!EqualRect(&part, &part_) || pixels_.size() != size * kSlots) {
      Clear();
      part_ = part;
      pixels_.assign(size * kSlots, 0);
    }
    // The text may already have a slot, for instance when an update reaching beyond the panel went
    // to the bar; reusing it avoids duplicates.
    Slot* slot = Find(text_);
    if (!slot) {
      slot = &slots_[0];  // the least recently shown, an empty one first
      for (Slot& s : slots_) {
        if (s.lastUse < slot->lastUse) slot = &s;
      }
    }
    slot->text = text_;
    slot->lastUse = ++uses_;
    std::memcpy(pixels_.data() + static_cast<size_t>(slot - slots_) * size, copyBits_,
                size * sizeof(uint32_t));
  }
  ReleaseDC(bar_, dc);
}

}  // namespace quarn
