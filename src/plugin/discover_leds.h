// Finding the colour LEDs to drive when the visualization starts.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "device/quarn_colorled.h"
#include "visualizer/led_sink.h"

namespace quarn {

// References only: the LED objects belong to the device library's cache.
using LedList = std::vector<TQColorLed*>;

// Shows the user a failure ("Error" box, no owner, error icon, one OK button) and returns
// when it has been closed.
using ErrorBox = void (*)(const std::string& text);

// Registers the hub "usb"; on failure shows the library's message in the error box and
// returns false, leaving ledList as it was. Otherwise switches the library's exceptions
// off, and builds a new list: each LED in discovery order is written red, its module's
// luminosity is set to 2, it is appended, and it is written black. Every write waits within
// the start's budget; what that leaves unsent to a slow device is sent by later writes.
bool DiscoverLeds(std::unique_ptr<LedList>& ledList, ErrorBox errorBox, WaitDeadline& budget);

// The renderer's view of an LED list: one SetHslColor per position, each waiting within the
// budget of the callback that renders.
class LedListSink final : public LedSink {
 public:
  LedListSink(const LedList* list, WaitDeadline& budget) : list_(list), budget_(budget) {}
  int32_t Count() const override { return list_ ? static_cast<int32_t>(list_->size()) : 0; }
  void SetHslColor(int32_t position, uint32_t hsl) override;

 private:
  const LedList* list_;
  WaitDeadline& budget_;
};

}  // namespace quarn
