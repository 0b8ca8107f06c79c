// A start whose hub registration fails, in the player's own process: one "Error" box per
// start with the library's message, no window, and frames that draw nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "host/plugin_library.h"
#include "host/vis_runner.h"
#include "test_paths.h"

namespace quarn {
namespace {

// Closes every "Error" box that appears, as a user would, and remembers its text.
class BoxCloser {
 public:
  BoxCloser() : thread_([this] { Run(); }) {}
  ~BoxCloser() {
    stop_ = true;
    thread_.join();
  }
  int Boxes() const { return boxes_; }
  std::string LastText() const { return text_; }

 private:
  void Run() {
    while (!stop_) {
      HWND box = FindWindowA("#32770", "Error");
      if (box && IsWindowVisible(box)) {
        char t[512] = "";
        GetDlgItemTextA(box, 0xFFFF, t, sizeof t);
        text_ = t;
        ++boxes_;
        SendMessageA(box, WM_COMMAND, IDOK, 0);
        while (IsWindow(box) && !stop_) Sleep(5);
      }
      Sleep(5);
    }
  }
  std::atomic<bool> stop_{false};
  std::atomic<int> boxes_{0};
  std::string text_;
  std::thread thread_;
};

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
