#include "plugin/quarn_plugin.h"

#include "device/quarn_api.h"

namespace quarn {

int QuarnPlugin::VisInit(const SpectrumData& spectrum) {
  if (!DiscoverLeds(ledList_, errorBox_)) return 1;
  OpenVisuWindow(spectrum);
  return 0;
}

void QuarnPlugin::OpenVisuWindow(const SpectrumData& spectrum) {
  visuWindow_ = platform_.CreateVisuWindow();
  LedListSink leds(ledList_.get());
  visuWindow_->DrawFrame(spectrum, leds, true);
}

int QuarnPlugin::VisRender(const SpectrumData& spectrum) {
  if (visuWindow_) {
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
