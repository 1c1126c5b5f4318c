#pragma once
// The desktop program's main window with the system's ports, clock,
// priority, dialogs and files. Made once a QApplication exists.

#include <QSocketNotifier>
#include <QTimer>
#include <memory>

#include "app/qt/main_form.h"
#include "app/qt/modal_dialogs.h"
#include "platform/serial_port.h"

namespace vortaboot::app {

class DesktopProgram {
 public:
  DesktopProgram();

  // Shows the window unless another copy of the program runs; false then.
  // From then on SIGINT, SIGTERM and SIGHUP close it as its close box does.
  bool Show();

 private:
  void onStopSignal();
  void closeOnStopSignal();

  std::unique_ptr<QSocketNotifier> stopSignalWake_;
  QTimer stopSignalCheck_;
  ModalDialogs dialogs_;
  std::unique_ptr<platform::PortProvider> ports_;
  TMainForm form_;
};

}  // namespace vortaboot::app
