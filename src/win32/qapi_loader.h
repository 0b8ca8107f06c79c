// Binds the native device library at run time: first from the folder that holds this
// module (by full path), then by Windows' standard search.
#pragma once
#include <string>

#include "device/qapi_native.h"

namespace quarn {

// The loader the plug-in installs: qapi.dll beside the plug-in, else wherever Windows finds it.
bool LoadQapi(QApiTable& table, std::string& error);

// The same for a given folder and file name (tests). The library stays loaded.
bool LoadNativeLibrary(const std::string& folder, const std::string& fileName, QApiTable& table,
                       std::string& error);

// The folder (with a trailing backslash) of the module that holds this code.
std::string ThisModuleFolder();

}  // namespace quarn
