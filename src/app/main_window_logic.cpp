#include "app/main_window_logic.h"

#include <exception>
#include <iostream>
#include <system_error>

#include "app/app_messages.h"
#include "app/ini_fls.h"
#include "operations/adapter_record.h"
#include "operations/default_error_text.h"
#include "operations/job_link.h"
#include "operations/journalled_job.h"
#include "operations/latency_advice.h"
#include "operations/load_firmware_job.h"
#include "operations/read_settings_job.h"
#include "operations/write_settings_job.h"
#include "platform/journal_file.h"
#include "platform/port_identity.h"
#include "version.h"

namespace vortaboot::app {
namespace {

constexpr std::uint8_t kRs485WithEcho = 2;
constexpr const char* kConfigSection = "MainWindow";
constexpr const char* kPortIdentityKey = "PortIdentity";

}  // namespace

MainWindowLogic::MainWindowLogic(WindowEnvironment environment, MainWindowView& view, operations::JobHost& jobHost,
                                 platform::LinkUi& linkUi)
    : environment_(std::move(environment)),
      view_(view),
      jobHost_(jobHost),
      linkUi_(linkUi),
      portDialogUi_(linkUi, environment_.ports, environment_.adapters) {}

bool MainWindowLogic::MayRun(const InstanceGuard& guard) {
  if (guard.Owned()) return true;
  if (guard.Failure().empty()) {
    jobHost_.showInformation(message::kAlreadyRunning);
  } else {
    jobHost_.showError(message::kInstanceCheckFailed + guard.Failure());
  }
  return false;
}

void MainWindowLogic::FormShow() {
  view_.setCaption(message::kMainCaption);
  // The executable's folder exists while it runs; should it not, relative
  // names keep resolving where they did.
  std::error_code ignored;
  std::filesystem::current_path(executableFolder(), ignored);
  link_ = std::make_unique<link::TQV_RS>(
      link::LinkEnvironment{environment_.ports, environment_.clock, environment_.priority, portDialogUi_});
  restoreConfiguration();
  view_.setFirmwareFolder(executableFolder());
  operations::SetUpLinkForJobs(*link_, portType_);
}

// Without a configuration file the window still opens, with the defaults;
// the steps after this one do not depend on it.
void MainWindowLogic::restoreConfiguration() {
  showingErrors([this] {
    TMIniFile config(environment_.executablePath, environment_.configFallbackFolder);
    link_->PortNumber = platform::DefaultPort(availablePorts()).value_or(0);
    link_->LoadFromIni(config);
    readPortType(config);
    readPortIdentity(config);
    FormPlacement placement = view_.placement();
    config.LoadFormPlacement(kConfigSection, placement);
    view_.applyPlacement(placement);
  });
}

// The kind of line is read, never written: the key is for the few whose
// adapter gives no echo, and the file's other keys keep their order.
void MainWindowLogic::readPortType(TMIniFile& config) {
  const std::int32_t value = config.ReadInteger(link_->SectionName, "PortType", kRs485WithEcho);
  if (value >= 0 && value <= 2) portType_ = static_cast<std::uint8_t>(value);
}

// An adapter named by the configuration wins over the port number, which
// changes when adapters are plugged in elsewhere. Read, never written. When
// it cannot be told apart no port is taken: a job on the wrong board is
// worse than none.
void MainWindowLogic::readPortIdentity(TMIniFile& config) {
  const std::string text = config.ReadString(link_->SectionName, kPortIdentityKey, "");
  if (text.empty()) return;
  const auto identity = platform::ParsePortIdentity(text);
  if (!identity || identity->value.empty()) {
    link_->PortNumber = 0;
    jobHost_.showError(std::string(kPortIdentityKey) + " = " + text +
                       ": ожидается usb:СЕРИЙНЫЙ-НОМЕР или usb-path:USB-ПУТЬ");
    return;
  }
  const platform::IdentityMatch match = platform::MatchPortIdentity(availablePorts(), *identity);
  link_->PortNumber = match.comNumber.value_or(0);
  if (!match.comNumber) jobHost_.showError(match.problem);
}

std::vector<platform::ListedPort> MainWindowLogic::availablePorts() {
  std::vector<int> present;
  for (int n = 1; n <= link::TQV_RS::kPortCount; ++n) {
    if (link_->PortAvailable[n]) present.push_back(n);
  }
  return platform::DescribePresentPorts(environment_.ports, present, environment_.adapters);
}

void MainWindowLogic::FormClose() {
  if (Started()) saveConfiguration();
}

// A file that cannot be written is reported, and the program ends anyway.
void MainWindowLogic::saveConfiguration() {
  showingErrors([this] {
    TMIniFile config(environment_.executablePath, environment_.configFallbackFolder);
    link_->SaveToIni(config);
    config.WriteBool("Common", "Auto", false);
    config.SaveFormPlacement(kConfigSection, view_.placement());
  });
}

void MainWindowLogic::bRS232Click() {
  showingErrors([this] {
    link_->SelectPort();
    link_->SetPortOpen(false);
  });
}

// The folder is made before the device is asked for anything, so nobody
// power-cycles a device for a file that has nowhere to go.
void MainWindowLogic::bGetParamsClick() {
  runJob(operations::JobKind::ReadSettings, [this](const operations::JobEnvironment& environment) {
    const std::filesystem::path folder = ChooseSettingsFolder(executableFolder(), environment_.settingsFolders);
    const std::string problem = MakeSettingsFolder(folder);
    if (!problem.empty()) {
      environment.host.showError(problem);
      return operations::JobOutcome::Failed;
    }
    return operations::RunReadSettingsJob(environment, {folder, environment_.localTime});
  });
}

void MainWindowLogic::bLoadProgClick() {
  runJob(operations::JobKind::LoadFirmware,
         [](const operations::JobEnvironment& environment) { return operations::RunLoadFirmwareJob(environment); });
}

void MainWindowLogic::bSetParamsClick() {
  runJob(operations::JobKind::WriteSettings,
         [](const operations::JobEnvironment& environment) { return operations::RunWriteSettingsJob(environment); });
}

// Each job leaves a record in the journal, kept before its closing box;
// one that cannot be written is only a warning on standard error, never a
// failed job.
void MainWindowLogic::runJob(operations::JobKind kind, const Job& job) {
  setJobRunning(true);
  showingErrors([&] {
    operations::JobRecord record;
    record.programVersion = kVersion;
    record.job = operations::JobKindName(kind);
    record.portDevice = link_->PortNumber > 0 ? environment_.ports.deviceName(link_->PortNumber) : "";
    const operations::JournalTarget target{.journal = platform::JournalFile(),
                                           .warn = [](const std::string& warning) { std::cerr << warning << '\n'; },
                                           .conclude = {},
                                           .keepBeforeClosingBox = true};
    if (link_->PortNumber > 0) {
      const platform::PortAdapter adapter = environment_.adapters(link_->PortNumber, record.portDevice);
      operations::RecordAdapter(record, adapter);
      if (const auto advice = operations::LatencyAdvice(link_->PortNumber, adapter)) target.warn(*advice);
    }
    operations::RunJournalled(jobEnvironment(), record, target, job);
  });
  setJobRunning(false);
  if (closeAfterJob_) view_.closeWindow();
}

void MainWindowLogic::setJobRunning(bool running) {
  jobRunning_ = running;
  view_.setButtonsEnabled(!running);
}

void MainWindowLogic::showingErrors(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& error) {
    view_.showDefaultError(operations::DefaultErrorText(error.what()));
  }
}

operations::JobEnvironment MainWindowLogic::jobEnvironment() { return {*link_, jobHost_, environment_.clock}; }

std::filesystem::path MainWindowLogic::executableFolder() const { return environment_.executablePath.parent_path(); }

}  // namespace vortaboot::app
