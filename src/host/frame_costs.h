// What the player's thread pays for each frame: its Render and the dispatch of the messages
// the Render left, which the player takes one per turn, a delay apart, before the next Render.
// A paint left to WM_PAINT costs the thread as much as one done inside Render, so Render alone
// cannot compare two plug-ins that paint differently.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "host/duration_stats.h"
#include "host/figures.h"
#include "visualizer/frame_rule.h"

namespace quarn {

class FrameCosts {
 public:
  // A Render that took `us` microseconds; it ends the frame before. Frames are counted by
  // FrameRule: the first of a start still takes its own messages, so they count nowhere.
  // textChanged: the Render changed the timing text, which a themed status bar takes
  // milliseconds to repaint, so such frames are also summed apart.
  void Rendered(int64_t us, bool textChanged);
  // A message taken and dispatched since the last Render, to a window of this target (its
  // class and the message's name).
  void Dispatched(const std::string& target, int64_t us);
  // The start ended: the frame still open is dropped.
  void Drop() { rule_.End(); }

  const DurationStats& Costs() const { return costs_; }
  const DurationStats& CostsTextKept() const { return kept_; }
  const DurationStats& CostsTextChanged() const { return changed_; }
  // Mean microseconds per counted frame: the whole cost, and the messages' part by target.
  int64_t MeanUs() const;
  std::map<std::string, int64_t> MeanMessageUs() const;
  // "median 3.5 / p95 3.9 / p99 4.1 / max 4.5 ms, mean 3.52 ms (140 frames)".
  std::string Text() const;
  // "msctls_statusbar32 WM_PAINT 0.91 ms, ..." per frame, or "none".
  std::string MessagesText() const;
  // key=value lines of the figures above, for scripts (see Figures).
  void AddFigures(Figures& figures) const;

 private:
  DurationStats costs_, kept_, changed_;
  int64_t frames_ = 0, totalUs_ = 0;
  std::map<std::string, int64_t> messageUs_;  // over counted frames, by target
  FrameRule rule_;
  bool textChanged_ = false;
  int64_t openUs_ = 0;
  std::map<std::string, int64_t> openMessages_;
};

}  // namespace quarn
