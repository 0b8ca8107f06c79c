#include "host/led_timeline.h"

#include <gtest/gtest.h>

#include "visualizer/hsl_to_rgb.h"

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

  const Image image = RenderLedTimeline(t, 4, 3);
  EXPECT_EQ(image.width, 2 * 3);
  EXPECT_EQ(image.height, 2 * (4 + 2));
  const uint32_t c = HslToRgb(0xC4FF7F);  // red low: 155, 0, 254
  EXPECT_EQ(image.At(0, 6), (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16));
  EXPECT_EQ(image.At(3, 9), 0u);         // luminance 0 is black
  EXPECT_EQ(image.At(0, 4), 0x303030u);  // the line between rows
  EXPECT_EQ(image.At(4, 0), 0x303030u);  // LED B has no second frame
}

}  // namespace
}  // namespace quarn
