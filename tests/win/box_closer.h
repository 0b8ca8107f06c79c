// Closes every "Error" message box that appears, of this process or another, as a user
// would, and remembers how many there were (of those captioned exactly "Error") and the last
// one's text.
#pragma once
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace quarn {

class BoxCloser {
 public:
  BoxCloser() : thread_([this] { Run(); }) {}
  ~BoxCloser() {
    stop_ = true;
    thread_.join();
  }
  int Boxes() const { return boxes_; }
  std::string LastText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
  }

 private:
  void Run();
  std::atomic<bool> stop_{false};
  std::atomic<int> boxes_{0};
  mutable std::mutex mutex_;
  std::string text_;
  std::thread thread_;
};

}  // namespace quarn
