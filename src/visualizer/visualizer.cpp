#include "visualizer/visualizer.h"

#include <array>

#include "visualizer/bands.h"
#include "visualizer/hsl_to_rgb.h"
#include "visualizer/status_texts.h"

namespace quarn {

namespace {

// The time between two readings of the counter, modulo 2^64 as a counter that wraps would
// give it: a counter that jumps (a broken native clock) cannot make it overflow.
int64_t Interval(int64_t later, int64_t earlier) {
  return static_cast<int64_t>(static_cast<uint64_t>(later) - static_cast<uint64_t>(earlier));
}

}  // namespace

void Visualizer::FormCreate() { lastFrameStamp_ = clock_(); }

void Visualizer::DrawFrame(const SpectrumData& spectrum, LedSink& leds, bool firstFrame) {
  const int32_t oldW = bitmap_.Width(), oldH = bitmap_.Height();
  bitmap_.SetWidth(view_.DisplayWidth());
  bitmap_.SetHeight(view_.DisplayHeight());
  const int32_t W = bitmap_.Width();
  const int32_t H = bitmap_.Height();
  ChangedColumns changed;
  if (firstFrame || W != oldW || H != oldH) changed.columns[changed.count++] = {0, W};
  const bool whole = changed.count > 0;
  const int32_t ledCount = leds.Count();
  const int32_t n = BandCount(ledCount);

  Canvas canvas(bitmap_);
  canvas.SetPenStyle(PenStyle::Clear);
  if (firstFrame) {
    canvas.SetBrushColor(kBlack);
    canvas.Rectangle(0, 0, W, H);
    view_.SetPanelText(0, LedCountText(ledCount));
  }

  std::array<uint32_t, kMaxBands> colours{};
  for (int32_t b = 0; b < n; ++b) {
    colours[b] = BandColour(spectrum, b, n);
    const int32_t level = static_cast<int32_t>(colours[b] & 0xFF);
    const BarColumn bar = BarColumnOf(W, b, n);
    canvas.SetBrushColor(HslToRgb(colours[b]));
    canvas.Rectangle(bar.x0, H, bar.x1, H - level);
    canvas.SetBrushColor(kBlack);
    canvas.Rectangle(bar.x0, H - level, bar.x1, 0);
    if (!whole) changed.columns[changed.count++] = bar;
  }
  view_.BitmapChanged(changed);

  // Even positions first, then odd ones; the list's count is read before every LED.
  const int64_t t0 = clock_();
  for (int32_t first = 0; first < 2; ++first) {
    for (int32_t i = first; i < leds.Count(); i += 2) leds.SetHslColor(i, colours[i % n]);
  }
  const int64_t t1 = clock_();

  // Both ends of the frame interval come from the same counter, so the rate is right
  // whatever origin that counter has.
  const int64_t dt = Interval(clock_(), lastFrameStamp_);
  view_.SetPanelText(1, TimingText(Interval(t1, t0), dt));
  lastFrameStamp_ = clock_();
}

}  // namespace quarn
