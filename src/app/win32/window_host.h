#pragma once
// What the link and the device jobs ask of the Win32 window: message boxes,
// the port-number and file dialogs, the progress window, and processing the
// window messages that wait, which is how cancel reaches a running job.

#include <windows.h>

#include <filesystem>

#include "operations/job_host.h"
#include "platform/link_ui.h"

namespace vortaboot::app::win32 {

class WindowHost : public operations::JobHost, public platform::LinkUi {
 public:
  explicit WindowHost(HWND mainWindow) : mainWindow_(mainWindow) {}

  // Where the firmware dialog opens.
  void setFirmwareFolder(const std::filesystem::path& folder) { firmwareFolder_ = folder; }

  std::unique_ptr<operations::ProgressWindow> createProgressWindow() override;
  void showError(const std::string& text) override;
  void showInformation(const std::string& text) override;
  std::optional<std::filesystem::path> chooseFirmwareFile() override;
  std::optional<std::filesystem::path> chooseSettingsFile() override;
  bool needsMessagePump() const override { return true; }
  void processMessages() override;
  std::optional<int> choosePort(const std::vector<std::string>& items, int selected) override;

 private:
  HWND mainWindow_;
  std::filesystem::path firmwareFolder_;
};

}  // namespace vortaboot::app::win32
