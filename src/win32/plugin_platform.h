// The Windows side of the plug-in's callbacks: its windows and the Windows clock.
#pragma once
#include <windows.h>

#include "plugin/quarn_plugin.h"

namespace quarn {

class Win32PluginPlatform final : public PluginPlatform {
 public:
  explicit Win32PluginPlatform(HINSTANCE instance) : instance_(instance) {}
  std::unique_ptr<VisuWindowBase> CreateVisuWindow() override;
  void ShowAbout() override;

 private:
  HINSTANCE instance_;
};

// The "Error" message box: no owner, the error icon and a single OK button.
void ShowErrorBox(const std::string& text);

// The system's millisecond clock for the device library's waits, from the performance counter.
int64_t PerformanceCounterMilliseconds();

// Removes the window classes this module registered; for the DLL's unload, since classes
// outlive it and would point into freed code after a reload.
void UnregisterWindowClasses(HINSTANCE instance);

}  // namespace quarn
