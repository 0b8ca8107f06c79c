// A visualization plug-in DLL loaded by path, with its header checked and its modules listed.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "player/winamp.h"

namespace quarn {

class PluginLibrary {
 public:
  PluginLibrary() = default;
  ~PluginLibrary() { Unload(); }
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // Loads the DLL, calls winampVisGetHeader (handing it the player's window, as the player
  // does), checks the header version and collects the modules. False with error on failure.
  bool Load(const std::string& path, HWND playerWindow, std::string& error);
  void Unload();

  HMODULE Handle() const { return dll_; }
  const VisHeader* Header() const { return header_; }
  const std::vector<VisModule*>& Modules() const { return modules_; }

 private:
  HMODULE dll_ = nullptr;
  VisHeader* header_ = nullptr;
  std::vector<VisModule*> modules_;
};

}  // namespace quarn
