// What the renderer needs of the plug-in's LED list: its length and a colour write per LED.
#pragma once
#include <cstdint>

namespace quarn {

class LedSink {
 public:
  virtual ~LedSink() = default;
  virtual int32_t Count() const = 0;
  // Sends an HslColor word to the LED at a position of the list; the result is not needed.
  virtual void SetHslColor(int32_t position, uint32_t hsl) = 0;
};

// The list when no LED was found.
class NoLeds final : public LedSink {
 public:
  int32_t Count() const override { return 0; }
  void SetHslColor(int32_t, uint32_t) override {}
};

}  // namespace quarn
