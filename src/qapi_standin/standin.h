// The stand-in native library: the 15 qapi functions over simulated modules. The same code
// is the 32-bit qapi.dll and, natively, a library that tests call through a QApiTable.
#pragma once
#include <string>
#include <vector>

#include "device/qapi_native.h"
#include "qapi_standin/sim_world.h"

// The exported functions; the definitions must match the one list.
extern "C" {
#define QAPI_STANDIN_DECLARE(Name, Result, Params, Args) Result QAPI_CALL qapi##Name Params;
QAPI_FUNCTIONS(QAPI_STANDIN_DECLARE)
#undef QAPI_STANDIN_DECLARE
}

namespace quarn::standin {

// Environment variables the stand-in reads when it first starts.
constexpr const char* kDevicesVariable = "QUARN_STANDIN_DEVICES";  // device-set file
constexpr const char* kTraceVariable = "QUARN_STANDIN_TRACE";      // request trace file
constexpr const char* kStateVariable = "QUARN_STANDIN_STATE";      // LED colours file
constexpr const char* kWindowVariable = "QUARN_STANDIN_WINDOW";    // 1: show the modules
// The settings file beside the stand-in, read when no device-set file is named: a device set
// (the default one when it names no device), and "window on" to show the modules.
constexpr const char* kSettingsFile = "qapi-standin.txt";

// What the text of a device-set file (or, with settings, of the settings file) makes: a text
// that is not a device set makes the hub's registration fail with a message naming the file,
// the line and what is wrong there; settings that name no device mean the default set.
SimConfig DeviceSetFromText(const std::string& text, const std::string& path, bool settings);

// The table of the stand-in's 15 functions.
QApiTable Table();

// For tests of the native build: start over with this device set (no files read or written
// unless the paths are given).
void Reset(const SimConfig& config, const std::string& tracePath = "",
           const std::string& statePath = "");
// Requests received since the last Reset, one trace line each.
std::vector<std::string> TraceLines();
// The simulated world as it is now.
SimWorld& World();

}  // namespace quarn::standin
