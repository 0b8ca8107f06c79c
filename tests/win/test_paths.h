// Where the Windows tests find what the build made: everything lies in one folder.
#pragma once
#include <string>

namespace quarn {

std::string BinDir();  // with a trailing backslash
inline std::string PluginPath() { return BinDir() + "WinAmpQuarnPlugin.dll"; }
inline std::string HostPath() { return BinDir() + "quarnhost.exe"; }
// A device set of tests/win/devices.
inline std::string DeviceSetPath(const std::string& name) { return QUARN_DEVICE_SETS + name; }
std::string TempPath(const std::string& name);

}  // namespace quarn
