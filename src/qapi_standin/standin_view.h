// What the stand-in shows of its simulated modules while a hub is registered: a window of its
// own on Windows ("Simulated Quarn-Color modules"), nothing natively. The stand-in hands the
// view a way to take a snapshot of the modules and tells it when something changed; the view
// decides when to look.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quarn::standin {

struct ViewLed {
  std::string id;
  uint32_t screenColour = 0;  // red in the low byte, as the window's brush takes it
};

struct ViewModule {
  std::string serial;
  std::string hub;  // the hub it sits behind, or empty
  int32_t luminosity = 0;
  std::vector<ViewLed> leds;
};

using ViewSnapshot = std::function<std::vector<ViewModule>()>;

class StandInView {
 public:
  virtual ~StandInView() = default;  // gone, thread and all, when this returns
  // Something changed: cheap, never waits; the view repaints at its own pace.
  virtual void Changed() = 0;
};

using ViewFactory = std::unique_ptr<StandInView> (*)(ViewSnapshot snapshot);

// Where there is a view, the platform's start puts its factory here, and the settings file
// that sits beside the stand-in.
void SetViewFactory(ViewFactory factory);
void SetSettingsPath(const std::string& path);

}  // namespace quarn::standin
