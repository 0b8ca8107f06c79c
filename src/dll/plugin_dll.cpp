// The DLL's face to the media player: the exported header getter, the two static records
// and the four callbacks. No exception leaves a callback: the player would report a plug-in
// error and end the plug-in.
#include <windows.h>

#include <new>

#include "device/native_api.h"
#include "device/wait_rules.h"
#include "player/winamp.h"
#include "plugin/quarn_plugin.h"
#include "win32/plugin_platform.h"
#include "win32/qapi_loader.h"

namespace {

HINSTANCE g_instance = nullptr;

// Built on first use, after DllMain has the module handle; lives until the DLL is unloaded.
quarn::QuarnPlugin& Plugin() {
  static quarn::Win32PluginPlatform platform(g_instance);
  static quarn::QuarnPlugin plugin(platform, quarn::ShowErrorBox);
  return plugin;
}

const quarn::SpectrumData& Spectrum(const VisModule* module) { return module->spectrumData; }

void __cdecl VisConfig(VisModule*) {
  try {
    Plugin().VisConfig();
  } catch (...) {
  }
}

int32_t __cdecl VisInit(VisModule* module) {
  try {
    return Plugin().VisInit(Spectrum(module));
  } catch (...) {
    // A window that could not be built counts as not started; drop what was opened.
    try {
      Plugin().VisQuit();
    } catch (...) {
    }
    return 1;
  }
}

int32_t __cdecl VisRender(VisModule* module) {
  try {
    return Plugin().VisRender(Spectrum(module));
  } catch (...) {
    return 0;
  }
}

void __cdecl VisQuit(VisModule*) {
  try {
    Plugin().VisQuit();
  } catch (...) {
  }
}

char g_moduleDescription[] = "Quarnwick Spectrum Analyzer";
char g_libraryDescription[] = "Quarnwick WinAMP Plugin for Quarn-Color devices";

VisModule g_module = {
    g_moduleDescription,
    nullptr,  // hwndParent
    nullptr,  // hDllInstance
    0,        // sRate
    0,        // nCh
    10,       // latencyMs
    33,       // delayMs
    2,        // spectrumNch
    0,        // waveformNch
    {},       // spectrumData
    {},       // waveformData
    VisConfig,
    VisInit,
    VisRender,
    VisQuit,
    nullptr,  // userData
};

VisModule* __cdecl VisGetModule(int32_t index) { return index == 0 ? &g_module : nullptr; }

VisHeader g_header = {kVisHeaderVersion, g_libraryDescription, VisGetModule};

}  // namespace

extern "C" VisHeader* __cdecl winampVisGetHeader() { return &g_header; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_instance = instance;
    DisableThreadLibraryCalls(instance);
    // qapi.dll is bound at the first hub registration, from beside this DLL first.
    quarn::SetNativeLoader(quarn::LoadQapi);
    // Waits for devices also count on the system's clock, not only on the native library's.
    quarn::SetSystemClock(quarn::PerformanceCounterMilliseconds);
  } else if (reason == DLL_PROCESS_DETACH) {
    quarn::UnregisterWindowClasses(instance);
  }
  return TRUE;
}
