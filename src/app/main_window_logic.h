#pragma once
// The main window apart from drawing it: the start-up and close handlers,
// what each button does, and one job at a time with the buttons disabled.
// Both the Qt and the Win32 window hand their events to it.

#include <functional>
#include <memory>

#include "app/instance_guard.h"
#include "app/main_window_view.h"
#include "app/port_kinds_in_dialog.h"
#include "app/window_environment.h"
#include "link/qv_rs232.h"
#include "operations/device_job.h"
#include "operations/job_host.h"
#include "operations/job_kind.h"
#include "platform/link_ui.h"
#include "platform/port_listing.h"

namespace vortaboot::app {

class TMIniFile;

class MainWindowLogic {
 public:
  // The view and the hosts must outlive the logic.
  MainWindowLogic(WindowEnvironment environment, MainWindowView& view, operations::JobHost& jobHost,
                  platform::LinkUi& linkUi);

  // True when the guard owns the name; otherwise tells the user that another
  // copy runs, or why that could not be checked, and returns false.
  bool MayRun(const InstanceGuard& guard);

  // The start-up handler, once, before the window is first shown.
  void FormShow();
  // Closing while a job runs would pull the link from under it.
  bool CanClose() const { return !jobRunning_; }
  // The close handler: saves the configuration if the window was started.
  void FormClose();

  void bRS232Click();
  void bGetParamsClick();
  void bLoadProgClick();
  void bSetParamsClick();

  // Asks that the window close as soon as the running job has ended.
  void CloseAfterJob() { closeAfterJob_ = true; }

  bool Started() const { return link_ != nullptr; }
  bool JobRunning() const { return jobRunning_; }
  // The link; null until the start-up handler ran.
  link::TQV_RS* Link() const { return link_.get(); }

 private:
  void restoreConfiguration();
  void readPortType(TMIniFile& config);
  void readPortIdentity(TMIniFile& config);
  // The ports the link found, with the adapters behind them.
  std::vector<platform::ListedPort> availablePorts();
  void saveConfiguration();
  // Runs one job with the buttons disabled and closing refused; an error the
  // job lets out is shown once the job has cleaned up.
  using Job = std::function<operations::JobOutcome(const operations::JobEnvironment&)>;
  void runJob(operations::JobKind kind, const Job& job);
  void setJobRunning(bool running);
  // Runs a handler's work; an error it lets out goes to the default display.
  void showingErrors(const std::function<void()>& work);
  operations::JobEnvironment jobEnvironment();
  std::filesystem::path executableFolder() const;

  WindowEnvironment environment_;
  MainWindowView& view_;
  operations::JobHost& jobHost_;
  platform::LinkUi& linkUi_;
  PortKindsInDialog portDialogUi_;  // what the link shows goes through it
  std::unique_ptr<link::TQV_RS> link_;
  bool jobRunning_ = false;
  bool closeAfterJob_ = false;
  std::uint8_t portType_ = 2;  // RS-485 with echo, unless the configuration says otherwise
};

}  // namespace vortaboot::app
