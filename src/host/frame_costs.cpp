/*
 * Keeps the cost of one frame open at a time: Rendered starts it, Dispatched adds each message to
 * it, and the next Rendered books it into the totals and the sums by target. Nothing reaches the
 * figures until that next call, and only when the frame rule's Begin returns true.
 */
#include "host/frame_costs.h"

namespace quarn {

// Rendered(3000, false), Dispatched("A", 500) and then another Rendered book 3500 us, 500 of them
// under "A".
void FrameCosts::Rendered(int64_t us, bool textChanged) {
  if (rule_.Begin()) {
    costs_.Add(openUs_);
    (textChanged_ ? changed_ : kept_).Add(openUs_);
    totalUs_ += openUs_;
    ++frames_;
    for (const auto& [target, messageUs] : openMessages_) messageUs_[target] += messageUs;
  }
  // Set only after the booking above, which still needs the flag of the frame being closed.
  textChanged_ = textChanged;
  openUs_ = us;
  openMessages_.clear();
}

void FrameCosts::Dispatched(const std::string& target, int64_t us) {
  if (!rule_.Open()) return;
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

std::string FrameCosts::Text() const {
  return costs_.Text() + ", mean " + HundredthsOfMs(MeanUs()) + " ms (" + std::to_string(frames_) +
         " frames)";
}

std::string FrameCosts::MessagesText() const {
  std::string text;
  for (const auto& [target, us] : MeanMessageUs())
    text += (text.empty() ? "" : ", ") + target + " " + HundredthsOfMs(us) + " ms";
  return text.empty() ? "none" : text;
}

void FrameCosts::AddFigures(Figures& figures) const {
  figures.AddDurations("frame_cost", costs_);
  figures.Add("frame_cost.mean_ms", HundredthsOfMs(MeanUs()));
  int64_t messagesUs = 0;
  for (const auto& [target, us] : messageUs_) messagesUs += us;
  // Dividing the sum once rounds once: 4 and 5 us over 3 frames give 3, while the separate means
  // give 1 + 1.
  figures.Add("frame_cost.messages_ms", HundredthsOfMs(frames_ ? messagesUs / frames_ : 0));
  figures.AddDurations("frame_cost.text_kept", kept_);
  figures.AddDurations("frame_cost.text_changed", changed_);
}

}  // namespace quarn
