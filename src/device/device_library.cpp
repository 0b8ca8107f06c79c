// The device library's life: its caches are set up when the DLL (or program) loads and freed
// when it unloads, colour LEDs first, then modules, then devices. Kept in one place so the
// order does not depend on how the linker orders the units' static objects.
#include "device/quarn_api.h"
#include "device/quarn_colorled.h"

namespace quarn {

// Defined here so that every program that uses the library links this unit in.
bool ExceptionsDisabled = false;

namespace {

struct DeviceLibraryLifetime {
  DeviceLibraryLifetime() {
    QuarnApiStart();
    ColorLedStart();
  }
  ~DeviceLibraryLifetime() {
    FreeColorLedCache();
    QuarnApiEnd();
  }
};

const DeviceLibraryLifetime g_lifetime;

}  // namespace
}  // namespace quarn
