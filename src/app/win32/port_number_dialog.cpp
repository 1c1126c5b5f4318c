/*
 * Runs the port-number dialog on a message loop of its own. The constructor fills the drop-down
 * list and sets the preselection. ShowModal disables the owner and pumps messages until a handler
 * sets result_. The outer optional in result_ marks that the dialog has closed, and the inner one
 * holds the choice, empty when cancelled.
 */
#include "app/win32/port_number_dialog.h"

#include "app/win32/form_window.h"
#include "platform/win32/wide_text.h"

namespace vortaboot::app::win32 {

using platform::win32::Widen;
namespace {

class TQV_RS232_SetNumDlg : public FormWindow {
 public:
  TQV_RS232_SetNumDlg(HWND owner, const std::vector<std::string>& items, int selected)
      : FormWindow(PortNumberDialogDescription(), owner), PCB(control("PCB")) {
    for (const auto& item : items) SendMessageW(PCB, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(item).c_str()));
    // A selected value of -1 clears the selection.
    SendMessageW(PCB, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  }

  // Runs until OK, Cancel or the close box; the owner takes no input meanwhile.
  std::optional<int> ShowModal(HWND owner) {
    if (owner) EnableWindow(owner, FALSE);
    centreOnScreen();
    ShowWindow(handle(), SW_SHOW);
    SetFocus(PCB);
    MSG message;
    while (!result_ && GetMessageW(&message, nullptr, 0, 0) > 0) DispatchWindowMessage(message);
    // The WM_QUIT that ended this loop has been consumed; posting it again lets the main loop end
    // as well.
    if (!result_) PostQuitMessage(static_cast<int>(message.wParam));  // the program ends: pass it on
    // The owner is re-enabled before the dialog is hidden, so it can become the active window
    // again.
    if (owner) EnableWindow(owner, TRUE);
    ShowWindow(handle(), SW_HIDE);
    // After a quit, result_ is unset and value_or gives nullopt, the same as Cancel.
    return result_.value_or(std::nullopt);
  }

 protected:
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CLOSE) {
      // The close box counts as Cancel.
      result_ = std::optional<int>();
      return 0;
    }
    return FormWindow::handleMessage(message, wParam, lParam);
  }

  void onCommand(int id) override {
    if (id == IDOK) {
      const auto index = static_cast<int>(SendMessageW(PCB, CB_GETCURSEL, 0, 0));
      // CB_ERR, meaning no selection, becomes -1 as the header describes.
      result_ = std::optional<int>(index == CB_ERR ? -1 : index);
    } else if (id == IDCANCEL) {
      result_ = std::optional<int>();
    }
  }

 private:
  HWND PCB;
  std::optional<std::optional<int>> result_;  // set once the dialog is closed
};

}  // namespace

std::optional<int> RunPortNumberDialog(HWND owner, const std::vector<std::string>& items, int selected) {
  TQV_RS232_SetNumDlg dialog(owner, items, selected);
  return dialog.ShowModal(owner);
}

}  // namespace vortaboot::app::win32
