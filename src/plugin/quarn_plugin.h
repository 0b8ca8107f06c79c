// The plug-in's callback logic, independent of the window toolkit: the two globals (the
// visualizer window and the LED list) and what start, frame, stop and configure do with them.
#pragma once
#include <memory>
#include <string>

#include "plugin/discover_leds.h"
#include "visualizer/led_sink.h"
#include "visualizer/spectrum_data.h"

namespace quarn {

// What the plug-in needs of its visualizer window once it is open.
class VisuWindowBase {
 public:
  virtual ~VisuWindowBase() = default;
  virtual void DrawFrame(const SpectrumData& spectrum, LedSink& leds, bool firstFrame) = 0;
};

// The platform services behind the callbacks.
class PluginPlatform {
 public:
  virtual ~PluginPlatform() = default;
  // Creates the visualizer window (its creation event included) and shows it, not modally.
  virtual std::unique_ptr<VisuWindowBase> CreateVisuWindow() = 0;
  // Shows the About window modally; returns when it has been closed and freed.
  virtual void ShowAbout() = 0;
};

class QuarnPlugin {
 public:
  QuarnPlugin(PluginPlatform& platform, ErrorBox errorBox)
      : platform_(platform), errorBox_(errorBox) {}

  void VisConfig() { platform_.ShowAbout(); }
  // 0 when started, 1 when not (discovery failed, or the window could not be made).
  int VisInit(const SpectrumData& spectrum);
  // Always 0, so the host is never asked to stop.
  int VisRender(const SpectrumData& spectrum);
  void VisQuit();

  bool HasWindow() const { return visuWindow_ != nullptr; }
  const LedList* Leds() const { return ledList_.get(); }

 private:
  void OpenVisuWindow(const SpectrumData& spectrum, WaitDeadline& budget);

  PluginPlatform& platform_;
  ErrorBox errorBox_;
  std::unique_ptr<VisuWindowBase> visuWindow_;
  std::unique_ptr<LedList> ledList_;
};

}  // namespace quarn
