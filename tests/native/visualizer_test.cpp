/*
 * Runs Visualizer against a scripted clock, a view that records what it is told and LED sinks that
 * log their writes, then compares the results with exact numbers. A test sets the ticks, display
 * size or spectrum, calls DrawFrame, and reads back LED writes, pixels, panel texts or changed
 * columns. The last DrawFrame argument marks the first frame, which repaints the whole picture and
 * writes panel 0. The tick queue and its read counter are globals, so SetUp resets them for each
 * test.
 */
#include "visualizer/visualizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "visualizer/bands.h"
#include "visualizer/hsl_to_rgb.h"

namespace quarn {
namespace {

// Ticks handed out one per reading; the last one repeats.
std::deque<int64_t> g_ticks;
int g_tickReads = 0;
int64_t FakeTicks() {
  ++g_tickReads;
  const int64_t t = g_ticks.front();
  // Keeping the last entry leaves front() valid however many readings follow, provided a test
  // assigns at least one tick.
  if (g_ticks.size() > 1) g_ticks.pop_front();
  return t;
}

class FakeView : public VisuView {
 public:
  int32_t DisplayWidth() const override { return width; }
  int32_t DisplayHeight() const override { return height; }
  void SetPanelText(int32_t panel, const std::string& text) override {
    panels[panel] = text;
    writes.emplace_back(panel, text);
  }
  void BitmapChanged(const ChangedColumns& changed) override {
    std::vector<std::pair<int32_t, int32_t>> spans;
    for (int32_t i = 0; i < changed.count; ++i)
      spans.emplace_back(changed.columns[i].x0, changed.columns[i].x1);
    changes.push_back(spans);
  }

  int32_t width = 375, height = 150;
  std::map<int32_t, std::string> panels;
  std::vector<std::pair<int32_t, std::string>> writes;
  std::vector<std::vector<std::pair<int32_t, int32_t>>> changes;  // the columns of each frame
};

using Spans = std::vector<std::pair<int32_t, int32_t>>;

class RecordingLeds : public LedSink {
 public:
  explicit RecordingLeds(int32_t count) : count_(count) {}
  int32_t Count() const override { return count_; }
  void SetHslColor(int32_t position, uint32_t hsl) override { sent.emplace_back(position, hsl); }
  std::vector<std::pair<int32_t, uint32_t>> sent;

 private:
  int32_t count_;
};

class VisualizerTest : public testing::Test {
 protected:
  void SetUp() override {
    g_ticks = {1000};
    g_tickReads = 0;
    std::memset(spectrum, 0, sizeof spectrum);
    // Distinct levels per band: band b peaks at 40 * (b + 1), level 10 * (b + 1).
    for (int32_t b = 0; b < 6; ++b)
      spectrum[1][BandFirstBin(b) + 1] = static_cast<uint8_t>(40 * (b + 1));
  }
  // Expected colours come from BandColour on the current spectrum, so ask before changing it; the
  // literal values in other tests pin the formula itself.
  uint32_t Colour(int32_t band, int32_t n) const { return BandColour(spectrum, band, n); }

  FakeView view;
  // Declared after view so that view is built first. This also runs before SetUp, when the first
  // test's tick queue is still empty, so construction must not read the clock.
  Visualizer vis{view, FakeTicks};
  SpectrumData spectrum;
};

TEST_F(VisualizerTest, LedsGetTheirBandColourEvenPositionsFirst) {
  struct {
    int32_t leds;
    std::vector<int32_t> order;
  } cases[] = {
      {0, {}},
      {1, {0}},
      {6, {0, 2, 4, 1, 3, 5}},
      {7, {0, 2, 4, 6, 1, 3, 5}},
      {13, {0, 2, 4, 6, 8, 10, 12, 1, 3, 5, 7, 9, 11}},
  };
  for (const auto& c : cases) {
    RecordingLeds leds(c.leds);
    vis.DrawFrame(spectrum, leds, false);
    const int32_t n = BandCount(c.leds);
    ASSERT_EQ(leds.sent.size(), c.order.size()) << c.leds << " LEDs";
    for (size_t k = 0; k < c.order.size(); ++k) {
      EXPECT_EQ(leds.sent[k].first, c.order[k]) << c.leds << " LEDs, write " << k;
      EXPECT_EQ(leds.sent[k].second, Colour(c.order[k] % n, n)) << c.leds << " LEDs, write " << k;
    }
  }
}

TEST_F(VisualizerTest, SeventhLedShowsBandZero) {
  RecordingLeds leds(7);
  vis.DrawFrame(spectrum, leds, false);
  // Even positions 0, 2, 4 and 6 fill writes 0 to 3, and 6 % 6 is band 0.
  EXPECT_EQ(leds.sent[3], std::make_pair(6, Colour(0, 6)));
  // Hue sits in bits 16 to 23, saturation in bits 8 to 15 and the level in the low byte.
  EXPECT_EQ(Colour(0, 6), 196u << 16 | 255u << 8 | 10u);
}

TEST_F(VisualizerTest, SilenceSendsHueWithZeroLuminance) {
  std::memset(spectrum, 0, sizeof spectrum);
  RecordingLeds leds(6);
  vis.DrawFrame(spectrum, leds, false);
  const uint32_t hues[] = {196, 154, 111, 69, 26, 240};
  // Six LEDs on six bands make the position its own band index. Full saturation stays in the word
  // even though the level is zero.
  for (const auto& [position, hsl] : leds.sent) EXPECT_EQ(hsl, hues[position] << 16 | 0xFF00u);
}

TEST_F(VisualizerTest, FirstFrameBlackensPictureAndWritesLedCount) {
  RecordingLeds leds(7);
  vis.DrawFrame(spectrum, leds, true);
  ASSERT_EQ(vis.Bitmap().Width(), 375);
  ASSERT_EQ(vis.Bitmap().Height(), 150);
  for (uint32_t p : vis.Bitmap().Pixels()) {
    if (p != kBlack) {
      // Only the bars may have colour.
      bool inBar = false;
      for (uint32_t c = 0; c < 6; ++c) inBar |= p == HslToRgb(Colour(c, 6));
      ASSERT_TRUE(inBar) << std::hex << p;
    }
  }
  EXPECT_EQ(view.panels[0], "7 ColorLeds found");
  EXPECT_EQ(view.writes.front().first, 0);
}

TEST_F(VisualizerTest, PanelZeroTextPerLedCount) {
  const char* texts[] = {
      "No ColorLed found, connect a Quarn-Color module...", "Only one ColorLed found",
      "Only two ColorLeds found, you should buy som more :-)", "3 ColorLeds found"};
  for (int32_t count = 0; count < 4; ++count) {
    RecordingLeds leds(count);
    vis.DrawFrame(spectrum, leds, true);
    EXPECT_EQ(view.panels[0], texts[count]);
  }
}

TEST_F(VisualizerTest, LaterFramesKeepGapsAndPanelZero) {
  NoLeds leds;
  vis.DrawFrame(spectrum, leds, true);
  // Forget the first frame's texts, so that a panel 0 entry afterwards can come only from the
  // second frame. The check uses count() because operator[] would create the entry.
  view.panels.clear();
  view.writes.clear();
  std::memset(spectrum, 255, sizeof spectrum);
  vis.DrawFrame(spectrum, leds, false);
  EXPECT_EQ(view.panels.count(0), 0u);
  // Gap between bars 0 and 1 (x 46..76) and the right strip (x 372..374) stay black.
  for (int32_t y = 0; y < 150; ++y) {
    EXPECT_EQ(vis.Bitmap().At(50, y), kBlack);
    EXPECT_EQ(vis.Bitmap().At(374, y), kBlack);
  }
}

TEST_F(VisualizerTest, BarsStandOnTheBottomEdgeWithBlackAbove) {
  NoLeds leds;
  vis.DrawFrame(spectrum, leds, true);
  // The last loop reads the silent frame through this same reference, so it relies on Bitmap()
  // giving access to the live raster, not a copy.
  const Raster& r = vis.Bitmap();
  for (int32_t b = 0; b < 6; ++b) {
    const int32_t level = 10 * (b + 1);
    const uint32_t rgb = HslToRgb(Colour(b, 6));
    // A slot is 375 / 6 = 62 columns; the bar starts a quarter slot in (15) and is half a slot
    // wide (31), so band 1 covers columns 77 to 107.
    const int32_t x0 = 15 + 62 * b, x1 = x0 + 31;
    for (int32_t x : {x0, x0 + 15, x1 - 1}) {
      EXPECT_EQ(r.At(x, 149), rgb) << "band " << b;
      EXPECT_EQ(r.At(x, 150 - level), rgb) << "band " << b;
      EXPECT_EQ(r.At(x, 149 - level), kBlack) << "band " << b;
      EXPECT_EQ(r.At(x, 0), kBlack) << "band " << b;
    }
    EXPECT_EQ(r.At(x0 - 1, 149), kBlack);
    EXPECT_EQ(r.At(x1, 149), kBlack);
  }
  // A silent frame clears every bar's column back to black.
  std::memset(spectrum, 0, sizeof spectrum);
  vis.DrawFrame(spectrum, leds, false);
  for (uint32_t p : r.Pixels()) ASSERT_EQ(p, kBlack);
}

TEST_F(VisualizerTest, FullScaleBarIs127PixelsTall) {
  std::memset(spectrum, 255, sizeof spectrum);
  RecordingLeds leds(1);
  vis.DrawFrame(spectrum, leds, true);
  const uint32_t rgb = HslToRgb(196u << 16 | 255u << 8 | 127u);
  int tall = 0;
  // A lone bar has one slot of 375 columns: it starts at 375 / 4 = 93 and is 187 wide, ending
  // before column 280.
  for (int32_t y = 0; y < 150; ++y) tall += vis.Bitmap().At(93, y) == rgb;
  EXPECT_EQ(tall, 127);
  EXPECT_EQ(vis.Bitmap().At(92, 149), kBlack);
  EXPECT_EQ(vis.Bitmap().At(279, 149), rgb);
  EXPECT_EQ(vis.Bitmap().At(280, 149), kBlack);
}

TEST_F(VisualizerTest, ABarTallerThanTheImageIsBlackenedToTheTopRowAgain) {
  // An image lower than the tallest bar: a full-scale bar fills its column, and the next,
  // silent frame paints the whole column black, the top row included.
  view.height = 100;
  std::memset(spectrum, 255, sizeof spectrum);
  RecordingLeds leds(1);
  vis.DrawFrame(spectrum, leds, true);
  const uint32_t rgb = HslToRgb(196u << 16 | 255u << 8 | 127u);
  // A bar of 127 rows in a picture of 100 would begin 27 rows above it, so it has to be clipped at
  // row 0.
  EXPECT_EQ(vis.Bitmap().At(93, 0), rgb);
  std::memset(spectrum, 0, sizeof spectrum);
  vis.DrawFrame(spectrum, leds, false);
  for (int32_t y = 0; y < 100; ++y) ASSERT_EQ(vis.Bitmap().At(93, y), kBlack) << y;
}

TEST_F(VisualizerTest, BitmapFollowsTheDisplaySizeEveryFrame) {
  NoLeds leds;
  vis.DrawFrame(spectrum, leds, true);
  view.width = 101;
  view.height = 40;
  vis.DrawFrame(spectrum, leds, false);
  EXPECT_EQ(vis.Bitmap().Width(), 101);
  EXPECT_EQ(vis.Bitmap().Height(), 40);
}

// The image is told which columns changed: all of them in the first frame and after a
// resize (of either side alone), then only the bars'; no pixel outside those columns changed.
TEST_F(VisualizerTest, TheImageIsToldTheColumnsAFramePainted) {
  const Spans bars6 = {{15, 46}, {77, 108}, {139, 170}, {201, 232}, {263, 294}, {325, 356}};
  // 101 columns give slots of 101 / 6 = 16, hence an offset of 4 and a width of 8.
  const Spans narrow6 = {{4, 12}, {20, 28}, {36, 44}, {52, 60}, {68, 76}, {84, 92}};
  RecordingLeds one(1), six(6);
  NoLeds none;
  struct {
    bool first;
    int32_t width, height;
    LedSink* leds;
    Spans columns;
  } frames[] = {
      {true, 375, 150, &none, {{0, 375}}},  {false, 375, 150, &none, bars6},
      {false, 375, 150, &six, bars6},       {false, 375, 150, &one, {{93, 280}}},
      {false, 101, 150, &none, {{0, 101}}}, {false, 101, 150, &none, narrow6},
      {false, 101, 90, &none, {{0, 101}}},  // only lower
      {false, 101, 90, &none, narrow6},
  };
  int i = 0;
  // The frames build on one another: a resize is noticed against the size left by the row before,
  // so their order matters.
  for (const auto& f : frames) {
    view.width = f.width;
    view.height = f.height;
    const std::vector<uint32_t> before = vis.Bitmap().Pixels();
    // Shifts the levels between frames so that the bars have something new to draw; the cast wraps
    // a bin past 255 back to low values.
    for (uint8_t& bin : spectrum[0]) bin = static_cast<uint8_t>(bin + 37);
    vis.DrawFrame(spectrum, *f.leds, f.first);
    ASSERT_EQ(view.changes.back(), f.columns) << "frame " << i;
    // A differing pixel count means a resize, where the old picture cannot be indexed by the new
    // width and the whole image counts as changed anyway.
    if (before.size() == vis.Bitmap().Pixels().size()) {
      for (int32_t y = 0; y < vis.Bitmap().Height(); ++y) {
        for (int32_t x = 0; x < vis.Bitmap().Width(); ++x) {
          bool inside = false;
          for (const auto& [x0, x1] : f.columns) inside = inside || (x >= x0 && x < x1);
          if (inside) continue;
          ASSERT_EQ(vis.Bitmap().At(x, y),
                    before[static_cast<size_t>(y * vis.Bitmap().Width() + x)])
              << "frame " << i << " at " << x << "," << y;
        }
      }
    }
    ++i;
  }
}

TEST_F(VisualizerTest, TimingTextUsesOneClockForBothEnds) {
  g_ticks = {5000};
  vis.FormCreate();
  EXPECT_EQ(vis.LastFrameStamp(), 5000);
  // t0, t1, the frame's end for the rate, then the new stamp.
  g_ticks = {5010, 5017, 5033, 5034};
  // 5017 - 5010 gives 7 ms for the LEDs; 5033 - 5000, counted from the stamp FormCreate took,
  // gives 33 ms and so 1000 / 33 = 30 Hz.
  RecordingLeds leds(2);
  vis.DrawFrame(spectrum, leds, false);
  EXPECT_EQ(view.panels[1], "7ms  / 30Hz");
  EXPECT_EQ(vis.LastFrameStamp(), 5034);

  g_ticks = {5034};  // no tick has passed
  vis.DrawFrame(spectrum, leds, false);
  EXPECT_EQ(view.panels[1], "0ms ");

  // The previous stamp is 5034, so the rate interval is 6035 - 5034 = 1001 and the whole-number
  // rate falls to 0.
  g_ticks = {6034, 6034, 6035, 6035};
  vis.DrawFrame(spectrum, leds, false);
  EXPECT_EQ(view.panels[1], "0ms  / 0Hz");  // 1001 ms apart
}

// A counter that wraps at the end of its range is measured across the wrap, as a broken
// native clock that jumps from one end to the other cannot overflow the intervals.
TEST_F(VisualizerTest, TimingTextAcrossTheCountersWrap) {
  constexpr int64_t kMax = INT64_MAX, kMin = INT64_MIN;
  g_ticks = {kMax - 20};
  vis.FormCreate();
  // From kMax - 3 to kMin + 3 is 3 + 1 + 3 = 7 ticks, and from kMax - 20 to kMin + 12 is 20 + 1 +
  // 12 = 33, the same intervals as in the test without a wrap.
  g_ticks = {kMax - 3, kMin + 3, kMin + 12, kMin + 13};
  RecordingLeds leds(2);
  vis.DrawFrame(spectrum, leds, false);
  EXPECT_EQ(view.panels[1], "7ms  / 30Hz");
}

TEST_F(VisualizerTest, ReadsTheClockFourTimesPerFrame) {
  NoLeds leds;
  vis.DrawFrame(spectrum, leds, false);
  EXPECT_EQ(g_tickReads, 4);
}

}  // namespace
}  // namespace quarn
