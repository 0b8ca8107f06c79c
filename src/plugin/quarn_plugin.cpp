#include "plugin/quarn_plugin.h"

#include "device/quarn_api.h"

namespace quarn {

// Init and Render each hand one wait budget of RequestTimeoutMs to all the writes they make
// (wait_rules.h), so the player's thread is held about that long at most, however many
// devices fail at once. Quit's FreeApi keeps a deadline of its own; when Init's window
// cannot be made, the FreeApi that ends that Init runs inside Init's budget.

int QuarnPlugin::VisInit(const SpectrumData& spectrum) {
  WaitDeadline budget(RequestTimeoutMs);
  if (!DiscoverLeds(ledList_, errorBox_, budget)) return 1;
  try {
    OpenVisuWindow(spectrum, budget);
  } catch (...) {
    // A window that cannot be built means not started: nothing stays open, the library is
    // released, as after a stop.
    visuWindow_.reset();
    FreeApi(&budget);
    return 1;
  }
  return 0;
}

void QuarnPlugin::OpenVisuWindow(const SpectrumData& spectrum, WaitDeadline& budget) {
  visuWindow_ = platform_.CreateVisuWindow();
  LedListSink leds(ledList_.get(), budget);
  visuWindow_->DrawFrame(spectrum, leds, true);
}

int QuarnPlugin::VisRender(const SpectrumData& spectrum) {
  if (visuWindow_) {
    WaitDeadline budget(RequestTimeoutMs);
    LedListSink leds(ledList_.get(), budget);
    visuWindow_->DrawFrame(spectrum, leds, false);
  }
  return 0;
}

void QuarnPlugin::VisQuit() {
  visuWindow_.reset();
  FreeApi();
}

}  // namespace quarn
