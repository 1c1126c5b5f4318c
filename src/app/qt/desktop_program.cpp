#include "app/qt/desktop_program.h"

#include <QApplication>

#include "app/qt/application_title.h"
#include "app/config_file_location.h"
#include "operations/read_settings_job.h"
#include "platform/executable_path.h"
#include "platform/posix/stop_signal_pipe.h"
#include "platform/single_instance.h"
#include "platform/stop_signals.h"

namespace vortaboot::app {
namespace {

// Once a stop has come and a job holds the window open, how often to look
// whether it may close now.
constexpr int kStopSignalCheckMs = 100;

std::filesystem::path namedApplication() {
  const std::filesystem::path executable = platform::executablePath();
  // The application name, not the display name: the display name would be
  // appended to every window caption.
  QApplication::setApplicationName(ApplicationTitle(executable));
  return executable;
}

}  // namespace

DesktopProgram::DesktopProgram()
    : ports_(platform::makeSystemPortProvider()),
      form_({*ports_, platform::systemClock(), platform::systemPriority(), dialogs_, namedApplication(),
             FallbackConfigFolder(), platform::InstanceLockFolder(), operations::CurrentLocalTime,
             SystemSettingsFolders()}) {}

}  // namespace vortaboot::app

namespace vortaboot::app {

// The handlers go in before the window shows, so that a signal arriving
// while it starts is kept for the first check rather than killing it. The
// signals wake the event loop through their pipe, which keeps a signal that
// came before the loop runs: closing before then would leave the loop
// running with no window. An idle window wakes for nothing else.
bool DesktopProgram::Show() {
  platform::catchStopSignals();
  if (!form_.ShowAsOnlyInstance()) return false;
  QObject::connect(&stopSignalCheck_, &QTimer::timeout, [this] { closeOnStopSignal(); });
  stopSignalWake_ = std::make_unique<QSocketNotifier>(platform::StopSignalDescriptor(), QSocketNotifier::Read);
  QObject::connect(stopSignalWake_.get(), &QSocketNotifier::activated, [this] { onStopSignal(); });
  return true;
}

void DesktopProgram::onStopSignal() {
  platform::DrainStopSignals();
  closeOnStopSignal();
}

// The handler only counts the signal; the window is closed here, in the
// event loop, where saving the configuration is safe. A box open at that
// moment runs the loop too, so it is closed from here as well. While a job
// keeps it open, it is looked at again until it closes.
void DesktopProgram::closeOnStopSignal() {
  if (!platform::stopRequested()) return;
  if (form_.CloseWhenIdle()) {
    stopSignalCheck_.stop();
  } else if (!stopSignalCheck_.isActive()) {
    stopSignalCheck_.start(kStopSignalCheckMs);
  }
}

}  // namespace vortaboot::app
