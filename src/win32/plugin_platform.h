// The Windows side of the plug-in's callbacks: its windows and the Windows clock.
#pragma once
#include <windows.h>

#include "plugin/quarn_plugin.h"

namespace quarn {

class Win32PluginPlatform final : public PluginPlatform {
 public:
  explicit Win32PluginPlatform(HINSTANCE instance) : instance_(instance) {}
  bool DiscoverLeds() override { return true; }
  LedSink& LedList() override { return leds_; }
  std::unique_ptr<VisuWindowBase> CreateVisuWindow() override;
  void ShowAbout() override;
  void FreeApi() override {}

 private:
  HINSTANCE instance_;
  NoLeds leds_;
};

// Removes the window classes this module registered; for the DLL's unload, since classes
// outlive it and would point into freed code after a reload.
void UnregisterWindowClasses(HINSTANCE instance);

// Milliseconds since the system started, widened to 64 bits without sign.
int64_t WindowsTickCount();

}  // namespace quarn
