// The plug-in's platform without a toolkit: the real renderer on a small bitmap, which keeps
// the thousands of runs of the fault suite and the fuzzers quick; a window that can be made to
// fail, as one that cannot be built.
#pragma once
#include <memory>
#include <stdexcept>
#include <string>

#include "device/quarn_api.h"
#include "plugin/quarn_plugin.h"
#include "visualizer/visualizer.h"

namespace quarn::fake {

class BitmapWindow final : public VisuWindowBase, private VisuView {
 public:
  BitmapWindow() : visualizer_(*this, TickCount) { visualizer_.FormCreate(); }
  void DrawFrame(const SpectrumData& spectrum, LedSink& leds, bool firstFrame) override {
    visualizer_.DrawFrame(spectrum, leds, firstFrame);
  }

 private:
  int32_t DisplayWidth() const override { return 48; }
  int32_t DisplayHeight() const override { return 8; }
  void SetPanelText(int32_t, const std::string&) override {}
  void BitmapChanged(const ChangedColumns&) override {}
  Visualizer visualizer_;
};

class BitmapPlatform final : public PluginPlatform {
 public:
  std::unique_ptr<VisuWindowBase> CreateVisuWindow() override {
    if (windowFails) throw std::runtime_error("the window cannot be made");
    return std::make_unique<BitmapWindow>();
  }
  void ShowAbout() override {}
  bool windowFails = false;
};

}  // namespace quarn::fake
