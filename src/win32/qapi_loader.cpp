#include "win32/qapi_loader.h"

#include <windows.h>

namespace quarn {

namespace {

template <typename F>
bool Bind(HMODULE dll, const char* name, F& slot, std::string& missing) {
  slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
  if (!slot && missing.empty()) missing = name;
  return slot != nullptr;
}

}  // namespace

std::string ThisModuleFolder() {
  HMODULE self = nullptr;
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(&ThisModuleFolder), &self);
  char path[MAX_PATH] = "";
  const DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
  std::string folder(path, n < MAX_PATH ? n : 0);
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

bool LoadNativeLibrary(const std::string& folder, const std::string& fileName, QApiTable& t,
                       std::string& error) {
  HMODULE dll = LoadLibraryA((folder + fileName).c_str());
  if (!dll) dll = LoadLibraryA(fileName.c_str());
  if (!dll) {
    const DWORD code = GetLastError();
    // Said for the user, who sees it in the "Error" box.
    error = fileName + (code == ERROR_MOD_NOT_FOUND ? " was not found" : " could not be loaded") +
            ". The plug-in drives the Quarn-Color modules through it: it comes with the "
            "modules' own software and is not part of the plug-in.\n\n"
            "It was looked for in " +
            folder +
            " and on Windows' search path.\n\n"
            "Copy " +
            fileName + " from the modules' software into " + folder +
            " (or, to try the plug-in without modules, the stand-in " + fileName +
            " from the plug-in's archive), then start the visualization again.\n\n"
            "(Windows error " +
            std::to_string(code) + ")";
    return false;
  }
  std::string missing;
#define QAPI_BIND(Name, Result, Params, Args) Bind(dll, "qapi" #Name, t.Name, missing);
  QAPI_FUNCTIONS(QAPI_BIND)
#undef QAPI_BIND
  if (!missing.empty()) {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(dll, path, MAX_PATH);
    error = std::string(path) +
            " is not a Quarn-Color device library the plug-in can use: it "
            "has no function " +
            missing +
            ".\n\nPut the qapi.dll of the modules' own software "
            "(or the stand-in from the plug-in's archive) in its place, then start the "
            "visualization again.";
    FreeLibrary(dll);
    t = QApiTable{};
    return false;
  }
  return true;
}

bool LoadQapi(QApiTable& table, std::string& error) {
  return LoadNativeLibrary(ThisModuleFolder(), "qapi.dll", table, error);
}

}  // namespace quarn
