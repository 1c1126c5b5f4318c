/*
 * Carries out the job host's and the link's requests on the Win32 main window. It forwards them to
 * the system dialogs, the port-number dialog and the progress form, and each of these takes the
 * main window as its owner.
 */
#include "app/win32/window_host.h"

#include "app/form_description.h"
#include "app/win32/form_window.h"
#include "app/win32/port_number_dialog.h"
#include "app/win32/progress_form.h"
#include "app/win32/system_dialogs.h"

namespace vortaboot::app::win32 {

std::unique_ptr<operations::ProgressWindow> WindowHost::createProgressWindow() {
  return std::make_unique<TProgressForm>(mainWindow_);
}

void WindowHost::showError(const std::string& text) { ShowErrorBox(text); }

void WindowHost::showInformation(const std::string& text) { ShowInformationBox(text); }

std::optional<std::filesystem::path> WindowHost::chooseFirmwareFile() {
  return ChooseFile(mainWindow_, kFirmwareFilter, firmwareFolder_);
}

std::optional<std::filesystem::path> WindowHost::chooseSettingsFile() {
  // No start folder is given, so the dialog opens where the system chooses.
  return ChooseFile(mainWindow_, kSettingsFilter, {});
}

// A request to end the program is left for the main loop, which sees it
// once the job has returned.
void WindowHost::processMessages() {
  MSG message;
  // The queue is emptied without waiting. PeekMessageW has already removed WM_QUIT, so it is
  // posted again with the same exit code, and the messages behind it stay queued.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    DispatchWindowMessage(message);
  }
}

std::optional<int> WindowHost::choosePort(const std::vector<std::string>& items, int selected) {
  return RunPortNumberDialog(mainWindow_, items, selected);
}

}  // namespace vortaboot::app::win32
