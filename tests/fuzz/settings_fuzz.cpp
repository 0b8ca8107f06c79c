// Any bytes as the settings file beside the stand-in: a device set, "window on" or "off";
// naming no device means the default set.
#include <cstddef>
#include <cstdint>
#include <string>

#include "device_set_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quarn::fuzz::CheckDeviceSet(std::string(reinterpret_cast<const char*>(data), size), true);
  return 0;
}
