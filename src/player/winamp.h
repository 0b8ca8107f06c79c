// Record types of the media player's visualization plug-in interface (header version 0x101).
// The layout is fixed by the player: 32-bit Windows, every callback __cdecl.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

struct VisModule {
  char* description;
  HWND hwndParent;  // written by the host
  HINSTANCE hDllInstance;
  int32_t sRate;
  int32_t nCh;
  int32_t latencyMs;  // the host hands over the spectrum of play position + latencyMs
  int32_t delayMs;    // the host waits this long between frames
  int32_t spectrumNch;
  int32_t waveformNch;
  unsigned char spectrumData[2][576];
  unsigned char waveformData[2][576];
  void(__cdecl* Config)(VisModule* module);
  int32_t(__cdecl* Init)(VisModule* module);
  int32_t(__cdecl* Render)(VisModule* module);
  void(__cdecl* Quit)(VisModule* module);
  void* userData;
};

struct VisHeader {
  int32_t version;
  char* description;
  VisModule*(__cdecl* getModule)(int32_t index);
};

constexpr int32_t kVisHeaderVersion = 0x101;

static_assert(sizeof(void*) == 4, "the player's records are 32-bit");
static_assert(sizeof(VisHeader) == 12 && offsetof(VisHeader, description) == 4 &&
                  offsetof(VisHeader, getModule) == 8,
              "VisHeader layout");
static_assert(offsetof(VisModule, hwndParent) == 4 && offsetof(VisModule, hDllInstance) == 8 &&
                  offsetof(VisModule, sRate) == 12 && offsetof(VisModule, nCh) == 16 &&
                  offsetof(VisModule, latencyMs) == 20 && offsetof(VisModule, delayMs) == 24 &&
                  offsetof(VisModule, spectrumNch) == 28 &&
                  offsetof(VisModule, waveformNch) == 32 &&
                  offsetof(VisModule, spectrumData) == 36 &&
                  offsetof(VisModule, waveformData) == 1188 &&
                  offsetof(VisModule, Config) == 2340 && offsetof(VisModule, Init) == 2344 &&
                  offsetof(VisModule, Render) == 2348 && offsetof(VisModule, Quit) == 2352 &&
                  offsetof(VisModule, userData) == 2356 && sizeof(VisModule) == 2360,
              "VisModule layout");
