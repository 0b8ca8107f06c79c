// The device-set fuzz target's own rules: a set the format allows passes them, and a set that
// breaks one (which only a fault of the stand-in's reading could make) ends the run, naming it.
#include "device_set_check.h"

#include <gtest/gtest.h>

#include <functional>

namespace quarn::fuzz {
namespace {

using standin::SimConfig;
using standin::SimDevice;

// A hub with a module behind it and a module of 64 LEDs directly on USB.
SimConfig AllowedSet() {
  SimConfig config;
  config.timerTickMs = 100;
  SimDevice hub;
  hub.serial = "QRN-HUB";
  hub.isHub = true;
  SimDevice behind;
  behind.serial = "qrn-behind";
  behind.hub = "qrn-hub";
  behind.leds.resize(1);
  behind.leds[0].id = "colorLed1";
  SimDevice wide;
  wide.serial = "ABCDEFGHIJ0123456789";  // 20 characters, the longest
  for (int k = 1; k <= 64; ++k) {
    wide.leds.emplace_back();
    wide.leds.back().id = "colorLed" + std::to_string(k);
  }
  wide.silentFrom = wide.silentTo = 3;
  config.devices = {hub, behind, wide};
  return config;
}

TEST(DeviceSetRules, AnAllowedSetPasses) { CheckDeviceSetRules(AllowedSet()); }

TEST(DeviceSetRulesDeathTest, EachBrokenRuleEndsTheRunAndNamesIt) {
  const struct {
    const char* what;
    std::function<void(SimConfig&)> breakIt;
    const char* said;
  } cases[] = {
      {"a tick of 0 ms", [](SimConfig& c) { c.timerTickMs = 0; }, "a timer tick of 0 ms"},
      {"a tick of 101 ms", [](SimConfig& c) { c.timerTickMs = 101; }, "a timer tick of 101 ms"},
      {"a serial of 21 characters", [](SimConfig& c) { c.devices[2].serial += "X"; },
       "serial 'ABCDEFGHIJ0123456789X' accepted"},
      {"a serial with a blank", [](SimConfig& c) { c.devices[1].serial = "qrn behind"; },
       "serial 'qrn behind' accepted"},
      {"a serial twice, in other letters", [](SimConfig& c) { c.devices[1].serial = "qrn-HUB"; },
       "serial qrn-HUB accepted twice"},
      {"a hub with an LED", [](SimConfig& c) { c.devices[0].leds = c.devices[1].leds; },
       "hub QRN-HUB has LEDs or a hub"},
      {"65 LEDs",
       [](SimConfig& c) {
         c.devices[2].leds.emplace_back();
         c.devices[2].leds.back().id = "colorLed65";
       },
       "ABCDEFGHIJ0123456789 has 65 LEDs"},
      {"an LED out of its place", [](SimConfig& c) { c.devices[1].leds[0].id = "colorLed2"; },
       "LED id colorLed2"},
      {"silent from after to", [](SimConfig& c) { c.devices[2].silentFrom = 4; },
       "ABCDEFGHIJ0123456789: silent FROM after TO"},
      {"behind a module", [](SimConfig& c) { c.devices[1].hub = "ABCDEFGHIJ0123456789"; },
       "qrn-behind behind 'ABCDEFGHIJ0123456789', which is not a listed hub"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SimConfig config = AllowedSet();
    c.breakIt(config);
    EXPECT_DEATH(CheckDeviceSetRules(config), std::string("rule broken: ") + c.said);
  }
}

}  // namespace
}  // namespace quarn::fuzz
