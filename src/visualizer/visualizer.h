// The toolkit-independent part of the visualizer window: renders one frame of bars into the
// window's bitmap, sends the band colours to the LEDs and writes the status texts.
#pragma once
#include <cstdint>
#include <string>

#include "visualizer/bands.h"
#include "visualizer/led_sink.h"
#include "visualizer/raster.h"
#include "visualizer/spectrum_data.h"

namespace quarn {

// The columns of the bitmap a frame painted, each over the bitmap's whole height: all of it
// when it was blackened or resized, else the bars' columns.
struct ChangedColumns {
  std::array<BarColumn, kMaxBands> columns{};
  int32_t count = 0;
};

// What the renderer needs of the window it draws in.
class VisuView {
 public:
  virtual ~VisuView() = default;
  virtual int32_t DisplayWidth() const = 0;
  virtual int32_t DisplayHeight() const = 0;
  virtual void SetPanelText(int32_t panel, const std::string& text) = 0;
  // These columns of the bitmap have new content; the image should show them.
  virtual void BitmapChanged(const ChangedColumns& changed) = 0;
};

// Millisecond counter used for both ends of every measured interval.
using TickClock = int64_t (*)();

class Visualizer {
 public:
  Visualizer(VisuView& view, TickClock clock) : view_(view), clock_(clock) {}

  // The window's creation event.
  void FormCreate();
  void DrawFrame(const SpectrumData& spectrum, LedSink& leds, bool firstFrame);

  const Raster& Bitmap() const { return bitmap_; }
  int64_t LastFrameStamp() const { return lastFrameStamp_; }

 private:
  VisuView& view_;
  TickClock clock_;
  Raster bitmap_;
  int64_t lastFrameStamp_ = 0;
};

}  // namespace quarn
