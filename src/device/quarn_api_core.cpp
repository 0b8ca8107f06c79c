// The library core: thin wrappers of the native calls that turn the native text areas into
// texts, plus the event-handling wait; and the library's life.
#include <cstring>

#include "device/quarn_api.h"
#include "device/quarn_colorled.h"

namespace quarn {

bool ExceptionsDisabled = false;

namespace {

// The caches are set up when the DLL (or program) loads and freed when it unloads, colour
// LEDs first, then modules, then devices: here, with the core every user of the library
// calls, in one place, so the order does not depend on how the linker orders the units.
// A library that cannot make its caches at load cannot run: noexcept ends the process there.
struct DeviceLibraryLifetime {
  DeviceLibraryLifetime() noexcept {
    QuarnApiStart();
    ColorLedStart();
  }
  ~DeviceLibraryLifetime() {
    FreeColorLedCache();
    QuarnApiEnd();
  }
  DeviceLibraryLifetime(const DeviceLibraryLifetime&) = delete;
  DeviceLibraryLifetime& operator=(const DeviceLibraryLifetime&) = delete;
};

const DeviceLibraryLifetime g_lifetime;

}  // namespace

// A call before the native library is loaded fails like a native failure would.
int32_t NotLoaded(std::string& errorText) {
  errorText = "qapi.dll is not loaded (no hub registered)";
  return kStatusNotInitialized;
}

int32_t RegisterHub(const std::string& hub, std::string& errorText) {
  std::string loadError;
  if (!EnsureNativeApi(loadError)) {
    errorText = loadError;
    return kStatusNotInitialized;
  }
  ErrorArea area;
  const int32_t status = NativeApi().RegisterHub(hub.c_str(), area.text);
  errorText = area.Text();
  return status;
}

int32_t UpdateDeviceList(std::string& errorText) {
  if (!NativeApiLoaded()) return NotLoaded(errorText);
  ErrorArea area;
  int32_t status = NativeApi().UpdateDeviceList(area.text);
  if (status < 0) {
    errorText = area.Text();
    return status;
  }
  status = NativeApi().HandleEvents(area.text);
  if (status < 0) {
    errorText = area.Text();
    return status;
  }
  return 0;
}

int32_t HandleEvents(std::string& errorText) {
  if (!NativeApiLoaded()) return NotLoaded(errorText);
  ErrorArea area;
  const int32_t status = NativeApi().HandleEvents(area.text);
  if (status < 0) {
    errorText = area.Text();
    return status;
  }
  return 0;
}

int32_t SleepWithEvents(int32_t milliseconds, std::string& errorText) {
  if (!NativeApiLoaded()) return NotLoaded(errorText);
  // Ends on the native clock as a rule; the system clock and a count of sleeps end it should
  // the native clock stand still.
  WaitDeadline deadline(milliseconds);
  ErrorArea area;
  // At least one pass: an event pass before each 1 ms native sleep while the status is 0. The
  // deadline is looked at once a step, so every look that says "not yet" costs a counted
  // sleep: a clock whose readings leap back and forth cannot keep the loop from ending.
  int32_t status = HandleEvents(errorText);
  bool passed = deadline.Passed();
  while (!passed) {
    status = NativeApi().Sleep(1, area.text);
    deadline.CountSleep();
    passed = deadline.Passed();
    if (!passed && status == 0) status = HandleEvents(errorText);
  }
  errorText = area.Text();
  return status;
}

int64_t TickCount() { return NativeApiLoaded() ? NativeApi().GetTickCount() : 0; }

void DisableExceptions() { ExceptionsDisabled = true; }

int32_t GetFunction(const std::string& className, const std::string& functionName,
                    std::string& errorText) {
  if (!NativeApiLoaded()) return NotLoaded(errorText);
  ErrorArea area;
  const int32_t result =
      NativeApi().GetFunction(className.c_str(), functionName.c_str(), area.text);
  errorText = area.Text();
  return result;
}

int32_t GetFunctionsByClass(const std::string& className, int32_t previousFunction, int32_t* buffer,
                            int32_t bufferSize, int32_t& neededSize, std::string& errorText) {
  if (!NativeApiLoaded()) return NotLoaded(errorText);
  ErrorArea area;
  const int32_t result = NativeApi().GetFunctionsByClass(
      className.c_str(), previousFunction, buffer, bufferSize, &neededSize, area.text);
  errorText = area.Text();
  return result;
}

int32_t GetFunctionInfo(int32_t function, FunctionInfo& info, std::string& errorText) {
  if (!NativeApiLoaded()) return NotLoaded(errorText);
  ErrorArea area;
  char serial[kSerialAreaSize] = {}, id[kFunctionIdAreaSize] = {}, third[kThirdAreaSize] = {},
       fourth[kFourthAreaSize] = {};
  const int32_t result =
      NativeApi().GetFunctionInfo(function, &info.device, serial, id, third, fourth, area.text);
  errorText = area.Text();
  info.serial = AreaText(serial, sizeof serial);
  info.functionId = AreaText(id, sizeof id);
  info.third = AreaText(third, sizeof third);
  info.fourth = AreaText(fourth, sizeof fourth);
  return result;
}

int32_t GetFunctionDevice(int32_t function, std::string& serial, std::string& errorText,
                          std::string* functionId) {
  if (!NativeApiLoaded()) return NotLoaded(errorText);
  ErrorArea area;
  int32_t device = 0;
  char serialArea[kSerialAreaSize] = {};
  char idArea[kFunctionIdAreaSize] = {};
  const int32_t result = NativeApi().GetFunctionInfo(
      function, &device, serialArea, functionId ? idArea : nullptr, nullptr, nullptr, area.text);
  errorText = area.Text();
  if (result < 0) return result;
  // Into the caller's room: a write's steady state allocates nothing.
  serial.assign(serialArea, strnlen(serialArea, sizeof serialArea));
  if (functionId) functionId->assign(idArea, strnlen(idArea, sizeof idArea));
  return device;
}

}  // namespace quarn
