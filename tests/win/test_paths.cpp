/*
 * Builds paths from the running program's location and the system's temporary folder.
 */
#include "test_paths.h"

#include <windows.h>

namespace quarn {

std::string BinDir() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path);
  return dir.substr(0, dir.find_last_of("\\/") + 1);
}

std::string TempPath(const std::string& name) {
  char dir[MAX_PATH] = "";
  GetTempPathA(MAX_PATH, dir);
  // The process id keeps test processes running together from sharing files.
  return std::string(dir) + "quarn-" + std::to_string(GetCurrentProcessId()) + "-" + name;
}

}  // namespace quarn
