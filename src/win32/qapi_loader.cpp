/*
 * Fills a table of function pointers from a native DLL found at run time. The module's own folder
 * is worked out first and tried as a full path, then the bare file name goes to Windows' search.
 * Every entry is then looked up by name, and one missing export rejects the whole library. Either
 * failure returns false with a complete message for the user in the error string.
 */
#include "win32/qapi_loader.h"

#include <windows.h>

namespace quarn {

namespace {

constexpr const char* kCannotStart = "The Quarnwick plug-in cannot start: ";
// Where a user without modules gets the stand-in, with either release.
constexpr const char* kStandInHint =
    "To try the plug-in without modules, use the stand-in qapi.dll instead: the installer's "
    "component \"Stand-in device library\" puts it in place, or copy qapi.dll and "
    "qapi-standin.txt (its settings, which show the simulated modules in a window of their "
    "own) from the stand-in folder of the plug-in's archive into the plug-in's folder.";

template <typename F>
bool Bind(HMODULE dll, const char* name, F& slot, std::string& missing) {
  slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
  // Only the first missing name is kept, for the message; later lookups still run.
  if (!slot && missing.empty()) missing = name;
  return slot != nullptr;
}

}  // namespace

std::string ThisModuleFolder() {
  HMODULE self = nullptr;
  // An address inside this function identifies the module that holds it, not the host's
  // executable. The reference count is left alone, so no FreeLibrary is owed.
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(&ThisModuleFolder), &self);
  char path[MAX_PATH] = "";
  const DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
  // A result of MAX_PATH means the path was cut off, so it counts as empty.
  std::string folder(path, n < MAX_PATH ? n : 0);
  // For C:\P\a.dll the last separator is at 4, so five characters remain: C:\P\. With no
  // separator, npos + 1 wraps to 0 and the folder is empty.
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

bool LoadNativeLibrary(const std::string& folder, const std::string& fileName, QApiTable& t,
                       std::string& error) {
  HMODULE dll = LoadLibraryA((folder + fileName).c_str());
  if (!dll) dll = LoadLibraryA(fileName.c_str());
  if (!dll) {
    // Read before the message is built, since later calls could overwrite it. It belongs to the
    // second attempt.
    const DWORD code = GetLastError();
    // Said for the user, who sees it in the "Error" box: which plug-in speaks, what is
    // missing, where it was looked for (the folder on a line of its own) and what to do.
    error = kCannotStart + fileName +
            (code == ERROR_MOD_NOT_FOUND ? " was not found." : " could not be loaded.") +
            "\n\nThe plug-in drives the Quarn-Color modules through " + fileName +
            ". It comes with the modules' own software and is not part of the plug-in. It was "
            "looked for in the plug-in's folder, then on Windows' search path. The plug-in's "
            "folder is:\n" +
            folder + "\n\nCopy " + fileName +
            " from the modules' software into that folder, then start the visualization "
            "again.\n\n" +
            kStandInHint + "\n\n(Windows error " + std::to_string(code) + ")";
    return false;
  }
  std::string missing;
// RegisterHub, for one, is looked up as qapiRegisterHub.
#define QAPI_BIND(Name, Result, Params, Args) Bind(dll, "qapi" #Name, t.Name, missing);
  QAPI_FUNCTIONS(QAPI_BIND)
#undef QAPI_BIND
  if (!missing.empty()) {
    // The path has to be fetched while the DLL is still loaded.
    char path[MAX_PATH] = "";
    GetModuleFileNameA(dll, path, MAX_PATH);
    error = kCannotStart + std::string("this ") + fileName + " has no function " + missing +
            ", so it is not a Quarn-Color device library the plug-in can use. It is:\n" + path +
            "\n\nPut the " + fileName +
            " of the modules' own software in its place, then start the visualization "
            "again.\n\n" +
            kStandInHint;
    FreeLibrary(dll);
    // Entries already bound point into the unloaded DLL, so all are reset.
    t = QApiTable{};
    return false;
  }
  return true;
}

bool LoadQapi(QApiTable& table, std::string& error) {
  return LoadNativeLibrary(ThisModuleFolder(), "qapi.dll", table, error);
}

}  // namespace quarn
