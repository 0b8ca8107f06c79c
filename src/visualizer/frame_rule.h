// The one rule by which the host's frame costs and a plug-in's frame pieces count frames, so
// that their figures speak of the same frames. A frame runs from the start of one Render to the
// start of the next and holds what happened between. What comes before a start's first Render
// (Init's paints) belongs to no frame; the first frame of a start waits for discovery's answers
// and is not counted; the frame still open when the start ends is dropped, as its messages may
// never have been taken.
#pragma once

namespace quarn {

class FrameRule {
 public:
  // At the start of each Render: whether the frame it ends is one to count.
  bool Begin() {
    const bool counts = open_ && counted_;
    counted_ = open_;  // the first frame after End (or ever) is not counted
    open_ = true;
    return counts;
  }
  // At the end of a start (Quit): the open frame is dropped, and the next Render is a first.
  void End() { open_ = false; }
  // Whether a frame is open to take what happens now.
  bool Open() const { return open_; }

 private:
  bool open_ = false, counted_ = false;
};

}  // namespace quarn
