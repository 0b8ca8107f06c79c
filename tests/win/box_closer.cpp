#include "box_closer.h"

namespace quarn {

void BoxCloser::Run() {
  while (!stop_) {
    HWND box = FindWindowA("#32770", "Error");
    if (box && IsWindowVisible(box)) {
      char t[4096] = "";                          // the whole of the longest box the plug-in shows
      GetDlgItemTextA(box, 0xFFFF, t, sizeof t);  // the message box's text
      {
        std::lock_guard<std::mutex> lock(mutex_);
        text_ = t;
      }
      // FindWindowA ignores case; a box is counted only when its caption is the one the user
      // is meant to read. Any other is closed too, so that nothing waits for it.
      char caption[64] = "";
      GetWindowTextA(box, caption, sizeof caption);
      if (std::string(caption) == "Error") ++boxes_;
      SendMessageA(box, WM_COMMAND, IDOK, 0);
      while (IsWindow(box) && !stop_) Sleep(5);
    }
    Sleep(5);
  }
}

}  // namespace quarn
