#include "host/frame_costs.h"

#include <cstdio>

namespace quarn {

void FrameCosts::Close() {
  if (open_ && counted_) {
    costs_.Add(openUs_);
    (textChanged_ ? changed_ : kept_).Add(openUs_);
    totalUs_ += openUs_;
    ++frames_;
    for (const auto& [target, us] : openMessages_) messageUs_[target] += us;
  }
  open_ = false;
}

void FrameCosts::Rendered(int64_t us, bool counted, bool textChanged) {
  Close();
  open_ = true;
  counted_ = counted;
  textChanged_ = textChanged;
  openUs_ = us;
  openMessages_.clear();
}

void FrameCosts::Dispatched(const std::string& target, int64_t us) {
  if (!open_) return;
  openUs_ += us;
  openMessages_[target] += us;
}

int64_t FrameCosts::MeanUs() const { return frames_ ? totalUs_ / frames_ : 0; }

std::map<std::string, int64_t> FrameCosts::MeanMessageUs() const {
  std::map<std::string, int64_t> mean;
  if (frames_ == 0) return mean;
  for (const auto& [target, us] : messageUs_) mean[target] = us / frames_;
  return mean;
}

namespace {

std::string HundredthsOfMs(int64_t us) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%02lld ms", static_cast<long long>(us / 1000),
                static_cast<long long>(us % 1000 / 10));
  return text;
}

}  // namespace

std::string FrameCosts::Text() const {
  return costs_.Text() + ", mean " + HundredthsOfMs(MeanUs()) + " (" + std::to_string(frames_) +
         " frames)";
}

std::string FrameCosts::MessagesText() const {
  std::string text;
  for (const auto& [target, us] : MeanMessageUs())
    text += (text.empty() ? "" : ", ") + target + " " + HundredthsOfMs(us);
  return text.empty() ? "none" : text;
}

}  // namespace quarn
