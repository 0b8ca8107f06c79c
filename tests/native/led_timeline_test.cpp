#include "host/led_timeline.h"

#include <gtest/gtest.h>

#include "visualizer/hsl_to_rgb.h"
#include "visualizer/raster.h"

namespace quarn {
namespace {

TEST(LedTimeline, OneRowPerLedOneColumnPerAcceptedWrite) {
  const std::vector<std::string> trace = {
      "t=0 root=H device=B function=colorLed1 attribute=rgbColor value=0xFF0000 status=200",
      "t=0 root=H device=B function=module attribute=luminosity value=2 status=200",
      "t=1 root=A device=A function=colorLed1 attribute=rgbColor value=0xFF0000 status=200",
      "t=2 root=A device=A function=colorLed1 attribute=hslColor value=0xC4FF7F status=200",
      "t=3 root=H device=B function=colorLed1 attribute=hslColor value=0x45FF10 status=200",
      "t=4 root=A device=A function=colorLed1 attribute=hslColor value=0xC4FF00 status=200",
      "t=5 root=A device=A function=colorLed1 attribute=hslColor value=0x1000000 status=400 "
      "error=\"x\"",
      "t=6 root=A status=400 error=\"only GET is served\" request=\"PUT /\"",
  };
  const LedTimeline t = ParseLedTrace(trace);
  ASSERT_EQ(t.leds, (std::vector<std::string>{"B.colorLed1", "A.colorLed1"}));  // first requests
  EXPECT_EQ(t.hsl[1], (std::vector<uint32_t>{0xC4FF7F, 0xC4FF00}));
  EXPECT_EQ(t.hsl[0], (std::vector<uint32_t>{0x45FF10}));

  EXPECT_EQ(t.ms[1], (std::vector<int64_t>{2, 4}));

  // A second of the run is 10 pixels; the rows start 20 pixels in.
  TimelineLayout l;
  l.labelWidth = 20;
  l.rowHeight = 4;
  l.rowGap = 2;
  l.pxPerSecond = 10;
  l.axisHeight = 6;
  LedTimeline longer = t;
  longer.hsl[0].push_back(0xC4FF00);
  longer.ms[0].push_back(2500);  // B turns black at 2.5 s
  longer.ms[1][1] = 1500;        // A at 1.5 s
  const TimelinePicture p = RenderLedTimeline(longer, l);
  EXPECT_EQ(p.rowTops, (std::vector<int>{0, 6}));
  EXPECT_EQ(p.axisTop, 12);
  EXPECT_EQ(p.image.height, 12 + 6);
  EXPECT_EQ(p.ticks, (std::vector<std::pair<int, int>>{{20, 0}, {30, 1}, {40, 2}}));
  const uint32_t b = ScreenColourToRgb(HslToRgb(0x45FF10)),
                 a = ScreenColourToRgb(HslToRgb(0xC4FF7F));
  // Time runs from the first write, at 2 ms: x = 20 + (ms - 2) / 100.
  EXPECT_EQ(p.image.At(20, 0), b);                    // from B's first write at 3 ms
  EXPECT_EQ(p.image.At(43, 3), b);                    // until its next, at 2.5 s (x 44)
  EXPECT_EQ(p.image.At(44, 0), 0u);                   // black from then on, to the end of the run
  EXPECT_EQ(p.image.At(45, 0), kTimelineBackground);  // past the end
  EXPECT_EQ(p.image.At(20, 6), a);                    // A's first colour from 2 ms
  EXPECT_EQ(p.image.At(33, 6), a);                    // until its next write, at 1.5 s (x 34)
  EXPECT_EQ(p.image.At(34, 6), 0u);                   // which holds to the end
  EXPECT_EQ(p.image.At(44, 9), 0u);
  EXPECT_EQ(p.image.At(19, 0), kTimelineBackground);  // the names' margin
  EXPECT_EQ(p.image.At(20, 4), kTimelineBackground);  // the line between rows
  EXPECT_EQ(p.image.At(30, 12), kTimelineAxis);       // the axis and the tick at 1 s
  EXPECT_EQ(p.image.At(30, 16), kTimelineAxis);
  EXPECT_EQ(p.image.At(31, 16), kTimelineBackground);
  // A run that ends on a whole second has that second's tick too.
  longer.ms[0][1] = 2002;
  EXPECT_EQ(RenderLedTimeline(longer, l).ticks,
            (std::vector<std::pair<int, int>>{{20, 0}, {30, 1}, {40, 2}}));
}

}  // namespace
}  // namespace quarn
