/*
 * Checks that the 64 by 64 emblem has transparent corners and an opaque centre and ring, and that
 * web addresses in the about labels stay under .example.
 */
#include "about/setup_layout.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quarn {
namespace {

TEST(Emblem, OpaqueRingOnATransparentBackground) {
  const std::vector<uint32_t> p = EmblemPixels();
  ASSERT_EQ(p.size(), 64u * 64u);
  // Pixels lie row by row with alpha in the top byte: (32, 5) is element 5 * 64 + 32 = 352.
  auto alpha = [&](int x, int y) { return p[static_cast<size_t>(y * 64 + x)] >> 24; };
  for (int c : {0, 63}) {
    EXPECT_EQ(alpha(c, 0), 0u);
    EXPECT_EQ(alpha(c, 63), 0u);
  }
  EXPECT_EQ(alpha(32, 32), 255u);
  EXPECT_EQ(alpha(32, 5), 255u);  // on the ring
  // The rim is partly covered: neither fully transparent nor opaque everywhere.
  int partial = 0;
  for (uint32_t px : p) partial += (px >> 24) > 0 && (px >> 24) < 255;
  EXPECT_GT(partial, 0);
}

TEST(AboutTexts, NameNoRealAddress) {
  for (const AboutLabel& l : kAboutLabels) {
    const std::string text = l.text;
    if (text.find("www.") != std::string::npos || text.find('/') != std::string::npos) {
      EXPECT_NE(text.find(".example"), std::string::npos) << text;
    }
  }
  EXPECT_TRUE(kAboutLabels[1].bold);
  EXPECT_TRUE(kAboutLabels[2].black);
}

}  // namespace
}  // namespace quarn
