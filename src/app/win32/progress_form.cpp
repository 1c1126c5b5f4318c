/*
 * The progress window for a running job. The constructor finds its controls, centres the window
 * over the main window and shows it at once. The job updates the label, gauge and cancel button
 * through the setters. Pressing cancel only sets CancelRequested, which the job is left to check.
 */
#include "app/win32/progress_form.h"

#include <commctrl.h>

#include "platform/win32/wide_text.h"

namespace vortaboot::app::win32 {

using platform::win32::Widen;

TProgressForm::TProgressForm(HWND mainWindow) : FormWindow(ProgressFormDescription(), mainWindow) {
  ProgressLabel = control("ProgressLabel");
  ProgressGauge = control("ProgressGauge");
  BitBtn1 = control("BitBtn1");
  centreOver(mainWindow);
  ShowWindow(handle(), SW_SHOW);
  // Paints immediately, because the job may keep working before the message loop gets to WM_PAINT.
  UpdateWindow(handle());
}

void TProgressForm::setLabel(const std::string& text) { SetWindowTextW(ProgressLabel, Widen(text).c_str()); }

void TProgressForm::setGaugeVisible(bool visible) { ShowWindow(ProgressGauge, visible ? SW_SHOW : SW_HIDE); }

// The gauge's range was set to 0 to 100 when it was created, so the value is a percent.
void TProgressForm::setGauge(int percent) { SendMessageW(ProgressGauge, PBM_SETPOS, percent, 0); }

void TProgressForm::setCancelVisible(bool visible) { ShowWindow(BitBtn1, visible ? SW_SHOW : SW_HIDE); }

// Esc arrives as the cancel button's command, shown or not.
void TProgressForm::onCommand(int id) {
  // Esc does nothing while the cancel button is hidden or disabled.
  if (id == IDCANCEL && IsWindowVisible(BitBtn1) && IsWindowEnabled(BitBtn1)) CancelRequested = true;
}

// The job owns the window: nothing but the job takes it away.
LRESULT TProgressForm::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) return 0;
  return FormWindow::handleMessage(message, wParam, lParam);
}

}  // namespace vortaboot::app::win32
