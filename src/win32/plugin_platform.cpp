#include "win32/plugin_platform.h"

#include "win32/about_window.h"
#include "win32/visu_window.h"

namespace quarn {

int64_t WindowsTickCount() { return static_cast<int64_t>(GetTickCount64()); }

std::unique_ptr<VisuWindowBase> Win32PluginPlatform::CreateVisuWindow() {
  return std::make_unique<TVisuWindow>(instance_, WindowsTickCount);
}

void UnregisterWindowClasses(HINSTANCE instance) {
  UnregisterClassA(kVisuWindowClass, instance);
  UnregisterClassA(kDisplayClass, instance);
  UnregisterClassA(kAboutClass, instance);
}

void Win32PluginPlatform::ShowAbout() { ShowAboutModal(instance_); }

}  // namespace quarn
