#pragma once
// TMainForm: the program's main window as a native Win32 window. Its
// controls come from the shared description and its handlers from the
// shared window logic.

#include <memory>

#include "app/instance_guard.h"
#include "app/main_window_logic.h"
#include "app/main_window_view.h"
#include "app/win32/form_window.h"
#include "app/win32/window_host.h"

namespace vortaboot::app::win32 {

class TMainForm : public FormWindow, private MainWindowView {
 public:
  explicit TMainForm(WindowEnvironment environment);

  // Runs the start-up and shows the window centred, when no other copy of
  // the program runs; otherwise tells the user so and returns false,
  // leaving the configuration untouched.
  bool ShowAsOnlyInstance(int showCommand);

 protected:
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void onCommand(int id) override;

 private:
  void setCaption(const std::string& caption) override;
  FormPlacement placement() const override;
  void applyPlacement(const FormPlacement& placement) override;
  void setFirmwareFolder(const std::filesystem::path& folder) override;
  void setButtonsEnabled(bool enabled) override;
  void showDefaultError(const std::string& text) override;
  void closeWindow() override;

  std::filesystem::path executablePath_;
  InstanceGuard JustOne1;
  WindowHost host_;
  MainWindowLogic logic_;
  bool openMinimized_ = false;
};

}  // namespace vortaboot::app::win32
