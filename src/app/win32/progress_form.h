#pragma once
// TProgressForm: the small always-on-top window a device job shows while it
// runs, centred over the main window: what the job is doing, the gauge and
// the cancel button, which Esc also presses while it is shown.

#include "app/win32/form_window.h"
#include "operations/job_host.h"

namespace vortaboot::app::win32 {

class TProgressForm : public FormWindow, public operations::ProgressWindow {
 public:
  explicit TProgressForm(HWND mainWindow);

  void setLabel(const std::string& text) override;
  void setGaugeVisible(bool visible) override;
  void setGauge(int percent) override;
  void setCancelVisible(bool visible) override;
  bool cancelRequested() const override { return CancelRequested; }

 protected:
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void onCommand(int id) override;

 private:
  HWND ProgressLabel;
  HWND ProgressGauge;
  HWND BitBtn1;
  bool CancelRequested = false;
};

}  // namespace vortaboot::app::win32
