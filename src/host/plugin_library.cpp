/*
 * Maps a plug-in DLL, asks it for its header and keeps the module pointers it hands out. Each
 * check that fails after the DLL is in goes through Unload, so a failed Load leaves the object
 * empty.
 */
#include "host/plugin_library.h"

#include <cstdio>

namespace quarn {

namespace {
// The player passes its main window; a getter declared without parameters ignores it.
using GetHeaderFn = VisHeader*(__cdecl*)(HWND);
constexpr int kMaxModules = 64;
}  // namespace

bool PluginLibrary::Load(const std::string& path, HWND playerWindow, std::string& error) {
  Unload();
  dll_ = LoadLibraryA(path.c_str());
  if (!dll_) {
    error = "cannot load " + path + " (Windows error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  auto getHeader = reinterpret_cast<GetHeaderFn>(
      reinterpret_cast<void*>(GetProcAddress(dll_, "winampVisGetHeader")));
  if (!getHeader) {
    error = path + " exports no winampVisGetHeader: not a visualization plug-in";
    Unload();
    return false;
  }
  header_ = getHeader(playerWindow);
  if (!header_) {
    error = "winampVisGetHeader returned no header";
    Unload();
    return false;
  }
  if (header_->version != kVisHeaderVersion) {
    char text[96];
    std::snprintf(text, sizeof text, "header version 0x%X, expected 0x%X",
                  static_cast<unsigned>(header_->version),
                  static_cast<unsigned>(kVisHeaderVersion));
    error = text;
    Unload();
    return false;
  }
  // The list ends at the first null module or after 64; a header without getModule gives an empty
  // list, and Load still succeeds.
  for (int i = 0; i < kMaxModules && header_->getModule; ++i) {
    VisModule* m = header_->getModule(i);
    if (!m) break;
    modules_.push_back(m);
  }
  return true;
}

void PluginLibrary::Unload() {
  // The pointers came from the DLL, so they are dropped before it is released.
  modules_.clear();
  header_ = nullptr;
  if (dll_) FreeLibrary(dll_);
  dll_ = nullptr;
}

}  // namespace quarn
