#include "plugin/quarn_plugin.h"

namespace quarn {

int QuarnPlugin::VisInit(const SpectrumData& spectrum) {
  if (!platform_.DiscoverLeds()) return 1;
  OpenVisuWindow(spectrum);
  return 0;
}

void QuarnPlugin::OpenVisuWindow(const SpectrumData& spectrum) {
  visuWindow_ = platform_.CreateVisuWindow();
  visuWindow_->DrawFrame(spectrum, platform_.LedList(), true);
}

int QuarnPlugin::VisRender(const SpectrumData& spectrum) {
  if (visuWindow_) visuWindow_->DrawFrame(spectrum, platform_.LedList(), false);
  return 0;
}

void QuarnPlugin::VisQuit() {
  visuWindow_.reset();
  platform_.FreeApi();
}

}  // namespace quarn
