#include "host/frame_costs.h"
#include "host/late_period.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quarn {
namespace {

// A frame's messages are the ones taken between its Render and the next; the first frame of a
// start is not counted, and neither is a frame whose next Render never came.
TEST(FrameCosts, EachFrameIsItsRenderAndTheMessagesItLeft) {
  FrameCosts f;
  f.Dispatched("Form WM_PAINT", 9000);  // Init's paint: before any Render
  f.Rendered(50000, true);              // the first frame, waiting for discovery
  f.Dispatched("Form WM_PAINT", 7000);
  f.Rendered(1000, true);
  f.Dispatched("msctls_statusbar32 WM_PAINT", 2500);
  f.Dispatched("Display WM_PAINT", 500);
  f.Rendered(2000, false);
  f.Rendered(3000, true);
  f.Dispatched("msctls_statusbar32 WM_PAINT", 1500);
  f.Rendered(4000, false);
  f.Dispatched("msctls_statusbar32 WM_PAINT", 100000);
  f.Drop();  // the start ended before the next Render
  f.Dispatched("msctls_statusbar32 WM_PAINT", 100000);
  f.Rendered(1000, false);  // a new start's first frame
  f.Rendered(6000, true);
  f.Drop();

  // 1 + 2.5 + 0.5, 2, 3 + 1.5 ms
  EXPECT_EQ(f.Costs().Count(), 3);
  EXPECT_EQ(f.Costs().Percentile(50), 4000);
  EXPECT_EQ(f.Costs().Max(), 4500);
  EXPECT_EQ(f.MeanUs(), 3500);
  EXPECT_EQ(f.CostsTextChanged().Count(), 2);
  EXPECT_EQ(f.CostsTextChanged().Max(), 4500);
  EXPECT_EQ(f.CostsTextKept().Count(), 1);
  EXPECT_EQ(f.CostsTextKept().Max(), 2000);
  const std::map<std::string, int64_t> expected = {{"Display WM_PAINT", 166},
                                                   {"msctls_statusbar32 WM_PAINT", 1333}};
  EXPECT_EQ(f.MeanMessageUs(), expected);
  EXPECT_EQ(f.Text(), "median 4.0 / p95 4.5 / p99 4.5 / max 4.5 ms, mean 3.50 ms (3 frames)");
  EXPECT_EQ(f.MessagesText(), "Display WM_PAINT 0.16 ms, msctls_statusbar32 WM_PAINT 1.33 ms");
}

TEST(FrameCosts, NoFrameNoMessages) {
  FrameCosts f;
  f.Rendered(1000, false);
  f.Dispatched("Display WM_PAINT", 50);  // the open frame's, not yet counted
  EXPECT_EQ(f.MeanUs(), 0);
  EXPECT_TRUE(f.MeanMessageUs().empty());
  EXPECT_EQ(f.MessagesText(), "none");
  EXPECT_EQ(f.Text(), "median 0.0 / p95 0.0 / p99 0.0 / max 0.0 ms, mean 0.00 ms (0 frames)");
}

// The rule the host's frame costs and the plug-ins' frame pieces share: a frame is counted
// when it ends at the next Render, unless it was the first of a start; End drops the open one.
TEST(FrameRule, CountsEveryFrameButTheFirstAndTheOpenOne) {
  FrameRule rule;
  EXPECT_FALSE(rule.Open());  // before any Render: Init's paints belong to no frame
  std::string seen;
  for (char step : std::string("BBBBEBBEBEBBB")) {
    if (step == 'E') {
      rule.End();
      EXPECT_FALSE(rule.Open());
      seen += '|';
    } else {
      seen += rule.Begin() ? '1' : '0';
      EXPECT_TRUE(rule.Open());
    }
  }
  EXPECT_EQ(seen, "0011|00|0|001");
}

std::map<std::string, std::string> Parse(const std::string& lines) {
  std::map<std::string, std::string> values;
  std::istringstream in(lines);
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    EXPECT_NE(eq, std::string::npos) << line;
    EXPECT_EQ(line.find(' '), std::string::npos) << line;
    EXPECT_TRUE(values.emplace(line.substr(0, eq), line.substr(eq + 1)).second) << line;
  }
  return values;
}

// A period is late when it is longer than the delay and 5 ms: at 33 ms, from 38.001 ms on.
TEST(LatePeriod, LongerThanTheDelayAndFiveMilliseconds) {
  struct {
    int64_t periodUs;
    int32_t delayMs;
    bool late;
  } cases[] = {{38000, 33, false}, {38001, 33, true},  {5000, 0, false},
               {5001, 0, true},    {33000, 33, false}, {10005001, 10000, true}};
  for (const auto& c : cases) EXPECT_EQ(IsLatePeriod(c.periodUs, c.delayMs), c.late) << c.periodUs;
}

// A duration's figures by key are the ones its prose gives, each from its own percentile.
TEST(Figures, DurationsAreTheFiguresTheirTextGives) {
  DurationStats stats;
  for (int64_t ms = 100; ms >= 1; --ms) stats.Add(ms * 1000);
  Figures figures;
  figures.AddDurations("render", stats);
  figures.Add("frames", int64_t{7});
  const std::map<std::string, std::string> expected = {
      {"render.median_ms", "50.0"}, {"render.p95_ms", "95.0"}, {"render.p99_ms", "99.0"},
      {"render.max_ms", "100.0"},   {"render.count", "100"},   {"frames", "7"}};
  EXPECT_EQ(Parse(figures.Text()), expected);
  EXPECT_EQ(stats.Text(), "median 50.0 / p95 95.0 / p99 99.0 / max 100.0 ms");
}

// Scripts read the figures by key; they must be the figures the prose shows.
TEST(FrameCosts, FiguresForScriptsAreTheOnesThePeopleRead) {
  FrameCosts f;
  f.Rendered(9000, false);
  f.Rendered(1000, true);
  f.Dispatched("msctls_statusbar32 WM_PAINT", 2540);
  f.Dispatched("Display WM_PAINT", 520);
  f.Rendered(2000, false);
  f.Dispatched("Display WM_PAINT", 1300);
  f.Rendered(15000, true);
  f.Rendered(7000, false);
  f.Drop();
  Figures figures;
  f.AddFigures(figures);
  const std::map<std::string, std::string> v = Parse(figures.Text());
  // Frames of 4.06, 3.3 and 15 ms; messages 4.36 ms over 3 frames.
  EXPECT_EQ(f.Text(), "median 4.1 / p95 15.0 / p99 15.0 / max 15.0 ms, mean 7.45 ms (3 frames)");
  const std::map<std::string, std::string> expected = {
      {"frame_cost.median_ms", "4.1"},
      {"frame_cost.p95_ms", "15.0"},
      {"frame_cost.p99_ms", "15.0"},
      {"frame_cost.max_ms", "15.0"},
      {"frame_cost.count", "3"},
      {"frame_cost.mean_ms", "7.45"},
      {"frame_cost.messages_ms", "1.45"},
      {"frame_cost.text_kept.median_ms", "3.3"},
      {"frame_cost.text_kept.p95_ms", "3.3"},
      {"frame_cost.text_kept.p99_ms", "3.3"},
      {"frame_cost.text_kept.max_ms", "3.3"},
      {"frame_cost.text_kept.count", "1"},
      {"frame_cost.text_changed.median_ms", "4.1"},
      {"frame_cost.text_changed.p95_ms", "15.0"},
      {"frame_cost.text_changed.p99_ms", "15.0"},
      {"frame_cost.text_changed.max_ms", "15.0"},
      {"frame_cost.text_changed.count", "2"},
  };
  EXPECT_EQ(v, expected);
}

}  // namespace
}  // namespace quarn
