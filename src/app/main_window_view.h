#pragma once
// What the main window's logic asks of the window that draws it: the Qt
// window on Linux, the native one on Windows, or a test's stand-in.

#include <filesystem>
#include <string>

#include "app/form_placement.h"

namespace vortaboot::app {

class MainWindowView {
 public:
  virtual ~MainWindowView() = default;

  virtual void setCaption(const std::string& caption) = 0;
  // State, outer left, top, width and height as the configuration keeps them.
  virtual FormPlacement placement() const = 0;
  // Sets the state and the position; the window opens centred afterwards all
  // the same, so only a minimized state survives.
  virtual void applyPlacement(const FormPlacement& placement) = 0;
  // Where the firmware file dialog opens.
  virtual void setFirmwareFolder(const std::filesystem::path& folder) = 0;
  // The COM-port button and the three job buttons.
  virtual void setButtonsEnabled(bool enabled) = 0;
  // How an error no handler caught is shown: error icon, OK button, the
  // application title as caption. The text comes with the period rule applied.
  virtual void showDefaultError(const std::string& text) = 0;
  // Closes the window as its close box does.
  virtual void closeWindow() = 0;
};

}  // namespace vortaboot::app
