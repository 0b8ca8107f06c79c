// The visualizer window: a top-level form with a bevel, the image that shows the renderer's
// bitmap 1:1 and a two-panel status bar. Created, drawn and destroyed on the calling thread.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "plugin/quarn_plugin.h"
#include "visualizer/visualizer.h"

namespace quarn {

extern const char kVisuWindowCaption[];
extern const char kVisuWindowClass[];
extern const char kDisplayClass[];

class TVisuWindow final : public VisuWindowBase, private VisuView {
 public:
  // Creates the window (running its creation event) and shows it. Throws
  // std::runtime_error when Windows cannot create it.
  TVisuWindow(HINSTANCE instance, TickClock clock);
  ~TVisuWindow() override;
  TVisuWindow(const TVisuWindow&) = delete;
  TVisuWindow& operator=(const TVisuWindow&) = delete;

  void DrawFrame(const SpectrumData& spectrum, LedSink& leds, bool firstFrame) override;
  HWND Handle() const { return form_; }

 private:
  int32_t DisplayWidth() const override;
  int32_t DisplayHeight() const override;
  void SetPanelText(int32_t panel, const std::string& text) override;
  void BitmapChanged(const ChangedColumns& changed) override;

  static LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK DisplayProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void CreateControls(HWND form);
  void PaintBevel(HDC dc) const;
  void PaintDisplay(HDC dc);
  // Shows columns x0 to x1 of the bitmap, converting only those to the DIB's byte order.
  void PaintColumns(HDC dc, int32_t x0, int32_t x1);

  HINSTANCE instance_;
  Visualizer visualizer_;
  HFONT font_ = nullptr;
  HWND form_ = nullptr;
  HWND display_ = nullptr;
  HWND statusBar_ = nullptr;
  std::vector<uint32_t> dib_;  // the bitmap in the DIB's byte order
  static constexpr int32_t kPanels = 2;
  std::string panelTexts_[kPanels];  // what each status panel shows
};

}  // namespace quarn
