// A start whose hub registration fails, in the player's own process: one "Error" box per
// start with the library's message, no window, and frames that draw nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "box_closer.h"
#include "host/plugin_library.h"
#include "host/vis_runner.h"
#include "test_paths.h"

namespace quarn {
namespace {

TEST(StartFailure, OneErrorBoxPerStartAndNothingDrawn) {
  PluginLibrary library;
  std::string error;
  ASSERT_TRUE(library.Load(PluginPath(), nullptr, error)) << error;
  VisModule* m = library.Modules()[0];
  BoxCloser closer;
  for (int start = 1; start <= 2; ++start) {
    EXPECT_EQ(m->Init(m), 1);  // returns only once the box has been closed
    EXPECT_EQ(closer.Boxes(), start);
    EXPECT_EQ(closer.LastText(), "USB access denied by the test");
    EXPECT_FALSE(FindThreadWindow(GetCurrentThreadId()).found);
    EXPECT_EQ(m->Render(m), 0);
    EXPECT_EQ(FindWindowA("TVisuWindow", nullptr), nullptr);
  }
  m->Quit(m);
  EXPECT_EQ(closer.Boxes(), 2);
}

}  // namespace
}  // namespace quarn
