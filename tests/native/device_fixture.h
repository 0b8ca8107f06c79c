// Shared set-up of the device library tests: a fresh scripted native library, exceptions
// on, and empty caches after each test.
#pragma once
#include <gtest/gtest.h>

#include "device/quarn_api.h"
#include "device/quarn_colorled.h"
#include "fake_qapi.h"

namespace quarn {

class DeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    fake = &fake::Install();
    ExceptionsDisabled = false;
  }
  void TearDown() override {
    if (fake) {
      for (const std::string& b : fake->deviceBreaches) ADD_FAILURE() << b;
    }
    FreeColorLedCache();
    FreeModuleCache();
    FreeDeviceCache();
    ResetNativeApi();
  }
  void AddLed(int32_t fd, int32_t device, const std::string& serial, int n) {
    fake::AddLed(*fake, fd, device, serial, n);
  }
  void AddModule(int32_t fd, int32_t device, const std::string& serial) {
    fake::AddModule(*fake, fd, device, serial);
  }
  fake::Qapi* fake = nullptr;
};

}  // namespace quarn
