#include "host/frame_costs.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

// A frame's messages are the ones taken between its Render and the next; the first frame of a
// start is not counted, and neither is a frame whose next Render never came.
TEST(FrameCosts, EachFrameIsItsRenderAndTheMessagesItLeft) {
  FrameCosts f;
  f.Dispatched("Form WM_PAINT", 9000);  // Init's paint: before any Render
  f.Rendered(50000, false, true);       // the first frame, waiting for discovery
  f.Dispatched("Form WM_PAINT", 7000);
  f.Rendered(1000, true, true);
  f.Dispatched("msctls_statusbar32 WM_PAINT", 2500);
  f.Dispatched("Display WM_PAINT", 500);
  f.Rendered(2000, true, false);
  f.Rendered(3000, true, true);
  f.Dispatched("msctls_statusbar32 WM_PAINT", 1500);
  f.Rendered(4000, true, false);
  f.Dispatched("msctls_statusbar32 WM_PAINT", 100000);
  f.Drop();  // the start ended before the next Render
  f.Dispatched("msctls_statusbar32 WM_PAINT", 100000);
  f.Rendered(1000, false, false);  // a new start's first frame
  f.Rendered(6000, true, true);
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
  f.Rendered(1000, true, false);
  f.Dispatched("Display WM_PAINT", 50);  // the open frame's, not yet counted
  EXPECT_EQ(f.MeanUs(), 0);
  EXPECT_TRUE(f.MeanMessageUs().empty());
  EXPECT_EQ(f.MessagesText(), "none");
  EXPECT_EQ(f.Text(), "median 0.0 / p95 0.0 / p99 0.0 / max 0.0 ms, mean 0.00 ms (0 frames)");
}

}  // namespace
}  // namespace quarn
