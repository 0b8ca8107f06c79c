#include "plugin/quarn_plugin.h"

#include "device/quarn_api.h"

namespace quarn {

// Each callback that can wait for devices does so within one budget, so the player's thread
// is never held for much more than RequestTimeoutMs, however many devices fail at once
// (FreeApi, all that Quit waits in, keeps one deadline of its own).

int QuarnPlugin::VisInit(const SpectrumData& spectrum) {
  CallbackWaitBudget budget;
  if (!DiscoverLeds(ledList_, errorBox_)) return 1;
  try {
    OpenVisuWindow(spectrum);
  } catch (...) {
    // A window that cannot be built means not started: nothing stays open, the library is
    // released, as after a stop.
    VisQuit();
    return 1;
  }
  return 0;
}

void QuarnPlugin::OpenVisuWindow(const SpectrumData& spectrum) {
  visuWindow_ = platform_.CreateVisuWindow();
  LedListSink leds(ledList_.get());
  visuWindow_->DrawFrame(spectrum, leds, true);
}

int QuarnPlugin::VisRender(const SpectrumData& spectrum) {
  if (visuWindow_) {
    CallbackWaitBudget budget;
    LedListSink leds(ledList_.get());
    visuWindow_->DrawFrame(spectrum, leds, false);
  }
  return 0;
}

void QuarnPlugin::VisQuit() {
  visuWindow_.reset();
  FreeApi();
}

}  // namespace quarn
