// A short soak through the host program: many starts and stops, and many frames, with the
// stand-in's three modules. What the process holds after the first stop and after the last
// must be the same, but for a little heap (the host keeps its last 100 status texts and its
// timings as counts). scripts/soak runs the long versions.
#include <windows.h>

#include <gtest/gtest.h>

#include <regex>

#include "host_process.h"
#include "test_paths.h"

namespace quarn {
namespace {

struct Held {
  long heapKb = -1, gdi = -1, windows = -1, handles = -1;
};

Held Resources(const std::string& output, const std::string& when) {
  std::smatch m;
  const std::regex line(
      "resources " + when +
      ": private [0-9]+ KB, working set [0-9]+ KB, heap ([0-9]+) KB, GDI objects ([0-9]+)[^,]*, "
      "windows ([0-9]+), handles ([0-9]+)");
  Held h;
  if (std::regex_search(output, m, line)) {
    h = {std::stol(m[1]), std::stol(m[2]), std::stol(m[3]), std::stol(m[4])};
  }
  return h;
}

void ExpectFlat(const Held& first, const Held& last, const std::string& output) {
  ASSERT_GE(first.gdi, 0) << output;
  ASSERT_GE(last.gdi, 0) << output;
  EXPECT_EQ(last.gdi, first.gdi) << output;
  EXPECT_EQ(last.windows, first.windows) << output;
  EXPECT_EQ(last.handles, first.handles) << output;
  EXPECT_LE(last.heapKb - first.heapKb, 32) << output;
}

TEST(Soak, StartsAndStopsHoldNothingMore) {
  HostProcess host("--cycles 40 --frames 2 --delay 0 \"" + PluginPath() + "\"");
  ASSERT_EQ(host.Wait(180000), 0) << host.Output();
  EXPECT_NE(host.Output().find("cycles: 40"), std::string::npos) << host.Output();
  ExpectFlat(Resources(host.Output(), "after the first Quit"),
             Resources(host.Output(), "after the last Quit"), host.Output());
}

TEST(Soak, FramesHoldNothingMore) {
  HostProcess host("--frames 3000 --delay 0 --resources --signal silence \"" + PluginPath() + "\"");
  ASSERT_EQ(host.Wait(180000), 0) << host.Output();
  EXPECT_NE(host.Output().find("frames: 3000 in"), std::string::npos) << host.Output();
  ExpectFlat(Resources(host.Output(), "during \\(first frame\\)"),
             Resources(host.Output(), "during \\(last frame\\)"), host.Output());
}

}  // namespace
}  // namespace quarn
