/*
 * Runs an upgrade as three jobs in one JobSession: it reads the settings to a file, loads the
 * firmware, then writes that file back with verification. Each step adds a JobRecord to steps, and
 * the loop stops at the first status that is not success. On failure, UpgradeAdvice supplies the
 * follow-up, told whether the device was one the image refuses. Then either a JSON summary of all
 * steps is printed or, on success only, a one-line report.
 */
#include "cli/upgrade_command.h"

#include <vector>

#include "cli/exit_codes.h"
#include "cli/upgrade_advice.h"
#include "operations/input_files.h"
#include "operations/journal.h"
#include "operations/load_firmware_job.h"
#include "operations/settings_file_error.h"
#include "platform/utf8_path.h"

namespace vortaboot::cli {
namespace {

std::string stepTitle(int step) { return "Шаг " + std::to_string(step) + " из 3: " + UpgradeStepName(step); }

// True when the device the step met may not get the image: the step stopped
// before anything was written to it.
bool refusedByImage(const operations::JobRecord& step, const operations::FirmwareImage& image) {
  // Both type and version must have been recorded; if either is missing, the device is not counted
  // as refused.
  return step.deviceType && step.deviceVersion &&
         operations::FirmwareRefusal(image, static_cast<std::uint8_t>(*step.deviceType),
                                     static_cast<std::uint16_t>(*step.deviceVersion));
}

void printJson(std::ostream& out, const std::vector<operations::JobRecord>& steps, int status,
               const std::string& saved) {
  nlohmann::json summary{{"job", "upgrade"},
                         {"exit_status", status},
                         {"outcome", operations::OutcomeName(status == kSuccess ? operations::JobOutcome::Completed
                                                                                : operations::JobOutcome::Failed)},
                         {"settings_file", saved},
                         {"steps", nlohmann::json::array()}};
  for (const auto& step : steps) summary["steps"].push_back(operations::ToJson(step));
  // error_handler_t::replace puts U+FFFD in place of invalid UTF-8, for example in file names,
  // instead of throwing.
  out << summary.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n' << std::flush;
}

}  // namespace

int RunUpgrade(JobSession& session, const CommandLine& line, JobInput firmware, std::ostream& out) {
  std::vector<operations::JobRecord> steps;
  TerminalHost& host = session.host();
  const operations::FirmwareImage& image = *firmware.image;
  // Adds a fresh record before the job runs, so steps.back() is the record that session.run fills
  // in.
  const auto runStep = [&](int step, Verb job, JobInput input) {
    host.note(stepTitle(step));
    steps.emplace_back();
    return session.run(job, std::move(input), steps.back(), false);
  };
  // A device the image is not made for is refused before its settings are read.
  JobInput read;
  // Step 1 itself refuses a device the image is not for, so nothing is read from a device the
  // upgrade could not finish.
  read.deviceCheck = [&image](std::uint8_t type, std::uint16_t version) {
    return operations::FirmwareRefusal(image, type, version);
  };
  int status = runStep(1, Verb::ReadSettings, std::move(read));
  // Only a successful step 1 names the file; otherwise saved stays empty, as UpgradeFailure
  // expects.
  const std::string saved = status == kSuccess ? steps.back().fileName : "";
  int lastStep = 1;
  for (int step = 2; step <= 3 && status == kSuccess; ++step) {
    lastStep = step;
    try {
      // For step 3 the saved file is loaded before runStep is called, so a SettingsFileError comes
      // before any record is added for that step.
      status = step == 2 ? runStep(2, Verb::LoadFirmware, firmware)
                         : runStep(3, Verb::WriteSettings, {saved, std::nullopt, operations::LoadSettingsFile(saved)});
    } catch (const operations::SettingsFileError& error) {
      host.showError(error.what());  // the file just saved could not be read back
      // A saved file that cannot be read back counts as a failed job.
      status = kJobFailed;
    }
  }
  if (status != kSuccess) {
    // steps.back() is the record of the last step that was started; lastStep is the step number
    // reported.
    const std::string advice =
        UpgradeAdvice({lastStep, refusedByImage(steps.back(), image), saved}, line, session.portNumber());
    if (!advice.empty()) host.showError(advice);
  }
  // JSON is printed whatever the status; in text mode, failures have already been shown through
  // showError.
  if (line.json) {
    printJson(out, steps, status, saved);
  } else if (status == kSuccess) {
    out << "Обновление окончено: прошивка " << platform::Utf8Of(line.file) << " загружена, настройки из " << saved
        << " записаны обратно и проверены.\n"
        << std::flush;
  }
  return status;
}

}  // namespace vortaboot::cli
