// The About window, shown modally by the plug-in's configure callback.
#pragma once
#include <windows.h>

namespace quarn {

extern const char kAboutCaption[];
extern const char kAboutClass[];

// Builds the About window with no owner, shows it modally and frees it when the modal
// display ends, also when it fails. Returns once the window has been closed.
void ShowAboutModal(HINSTANCE instance);

}  // namespace quarn
