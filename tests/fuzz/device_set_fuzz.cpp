// Any bytes as a device-set file (the one QUARN_STANDIN_DEVICES names).
#include <cstddef>
#include <cstdint>
#include <string>

#include "device_set_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quarn::fuzz::CheckDeviceSet(std::string(reinterpret_cast<const char*>(data), size), false);
  return 0;
}
