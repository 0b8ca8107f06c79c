#include "plugin/discover_leds.h"

#include <unordered_set>

namespace quarn {

namespace {
constexpr uint32_t kGreeting = 0xFF0000;
constexpr int32_t kModuleLuminosity = 2;
}  // namespace

bool DiscoverLeds(std::unique_ptr<LedList>& ledList, ErrorBox errorBox, WaitDeadline& budget) {
  std::string errorText;
  if (RegisterHub("usb", errorText) != 0) {
    errorBox(errorText);
    return false;
  }
  DisableExceptions();
  ledList = std::make_unique<LedList>();
  // The walk ends at the first LED already seen: a native list that repeats (or names one LED
  // in two letter cases, which the cache makes one object) cannot make it run for ever.
  std::unordered_set<const TQColorLed*> seen;
  // The writes are lasting: what the budget leaves unsent to a slow device is kept and goes
  // out, in this order, before the device's first colour.
  for (TQColorLed* led = FirstColorLed(); led && seen.insert(led).second; led = NextColorLed(led)) {
    SetRgbColor(led, kGreeting, &budget, Unsent::Kept);
    SetLuminosity(led->GetModule(), kModuleLuminosity, &budget, Unsent::Kept);
    ledList->push_back(led);
    SetRgbColor(led, 0, &budget, Unsent::Kept);
  }
  return true;
}

void LedListSink::SetHslColor(int32_t position, uint32_t hsl) {
  quarn::SetHslColor((*list_)[static_cast<size_t>(position)], hsl, &budget_);
}

}  // namespace quarn
