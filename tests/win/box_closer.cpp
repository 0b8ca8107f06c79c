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
      ++boxes_;
      SendMessageA(box, WM_COMMAND, IDOK, 0);
      while (IsWindow(box) && !stop_) Sleep(5);
    }
    Sleep(5);
  }
}

}  // namespace quarn
