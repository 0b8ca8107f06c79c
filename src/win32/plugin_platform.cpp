#include "win32/plugin_platform.h"

#include "device/quarn_api.h"
#include "win32/about_window.h"
#include "win32/performance_clock.h"
#include "win32/visu_window.h"

namespace quarn {

std::unique_ptr<VisuWindowBase> Win32PluginPlatform::CreateVisuWindow() {
  // The device library's counter times both ends of every frame interval.
  return std::make_unique<TVisuWindow>(instance_, TickCount);
}

// The error icon (MB_ICONERROR, 0x10) and a single OK button (MB_OK, 0).
constexpr UINT kErrorBoxStyle = MB_OK | MB_ICONERROR;
static_assert(kErrorBoxStyle == 0x10, "the Error box's style");

void ShowErrorBox(const std::string& text) {
  MessageBoxA(nullptr, text.c_str(), "Error", kErrorBoxStyle);
}

int64_t PerformanceCounterMilliseconds() { return PerformanceCounterMicroseconds() / 1000; }

void UnregisterWindowClasses(HINSTANCE instance) {
  UnregisterClassA(kVisuWindowClass, instance);
  UnregisterClassA(kDisplayClass, instance);
  UnregisterClassA(kAboutClass, instance);
}

void Win32PluginPlatform::ShowAbout() { ShowAboutModal(instance_); }

}  // namespace quarn
