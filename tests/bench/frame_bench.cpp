// One frame of the renderer's core: band analysis, painting into the bitmap, status texts
// and the LED writes into a sink that does nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "visualizer/visualizer.h"

namespace quarn {
namespace {

int64_t g_now = 0;
int64_t Ticks() { return ++g_now; }

class NullView : public VisuView {
 public:
  int32_t DisplayWidth() const override { return 375; }
  int32_t DisplayHeight() const override { return 150; }
  void SetPanelText(int32_t, const std::string& text) override {
    benchmark::DoNotOptimize(text.data());
  }
  void BitmapChanged(const ChangedColumns&) override {}
};

class NullLeds : public LedSink {
 public:
  explicit NullLeds(int32_t n) : n_(n) {}
  int32_t Count() const override { return n_; }
  void SetHslColor(int32_t, uint32_t hsl) override { benchmark::DoNotOptimize(hsl); }

 private:
  int32_t n_;
};

void BM_Frame(benchmark::State& state) {
  NullView view;
  Visualizer vis(view, Ticks);
  NullLeds leds(static_cast<int32_t>(state.range(0)));
  SpectrumData spectrum;
  for (int i = 0; i < kSpectrumBins; ++i) {
    spectrum[0][i] = static_cast<uint8_t>(i * 7);
    spectrum[1][i] = static_cast<uint8_t>(255 - i * 3);
  }
  vis.DrawFrame(spectrum, leds, true);
  uint8_t shift = 0;
  for (auto _ : state) {
    spectrum[0][0] = ++shift;  // a different frame each time
    vis.DrawFrame(spectrum, leds, false);
    benchmark::DoNotOptimize(vis.Bitmap().Pixels().data());
  }
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(1)->Arg(6)->Arg(64);

// The floor of a frame's painting: the same twelve rectangles (six bars and the black above
// them) filled row by row into a plain array, with nothing else done.
void BM_PlainFillOfTheSameRectangles(benchmark::State& state) {
  constexpr int kWidth = 375, kHeight = 150;
  std::vector<uint32_t> pixels(kWidth * kHeight);
  uint32_t level = 0;
  for (auto _ : state) {
    level = (level + 7) % 128;
    for (int b = 0; b < 6; ++b) {
      const int x0 = 15 + 62 * b, x1 = x0 + 31,
                top = kHeight - static_cast<int>((level + 11 * b) % 128);
      for (int y = top; y < kHeight; ++y)
        std::fill(&pixels[y * kWidth + x0], &pixels[y * kWidth + x1], 0x9B00FEu);
      for (int y = 0; y < top; ++y)
        std::fill(&pixels[y * kWidth + x0], &pixels[y * kWidth + x1], 0u);
    }
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_PlainFillOfTheSameRectangles);

}  // namespace
}  // namespace quarn
