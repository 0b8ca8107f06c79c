// The colour-LED functions of the connected devices: enumeration, one cached object per
// LED, and colour writes.
#pragma once
#include <cstdint>
#include <string>

#include "device/quarn_api.h"

namespace quarn {

class TQColorLedMove {
 public:
  int32_t moving = INT32_MIN;
  int32_t target = INT32_MIN;
  int32_t ms = INT32_MIN;
};

class TQColorLed final : public TQFunction {
 public:
  explicit TQColorLed(const std::string& hardwareId) : TQFunction("ColorLed", hardwareId) {}
  int32_t ParseAttributes(const JsonRecord& record) override;

  std::string logicalName = "!INVALID!";
  std::string advertisedValue = "!INVALID!";
  int32_t rgbColor = -1;
  int32_t hslColor = -1;
  TQColorLedMove rgbMove;
  TQColorLedMove hslMove;
  int32_t rgbColorAtPowerOn = -1;
};

TQColorLed* FirstColorLed();
TQColorLed* NextColorLed(TQColorLed* led);
TQColorLed* FindColorLed(const std::string& hardwareId);
// budget and unsent: as for TQDevice::SendRequest. Colours are never kept.
int32_t SetRgbColor(TQColorLed* led, uint32_t newValue, WaitDeadline* budget = nullptr,
                    Unsent unsent = Unsent::Dropped);
int32_t SetHslColor(TQColorLed* led, uint32_t newValue, WaitDeadline* budget = nullptr);

// "0x" and at least six upper-case hexadecimal digits.
std::string ColourValueText(uint32_t value);

void ColorLedStart();
void FreeColorLedCache();

}  // namespace quarn
