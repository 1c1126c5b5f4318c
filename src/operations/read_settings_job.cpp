/*
 * Reads a device's settings and saves them as a new file. The folder is checked before the port is
 * opened. The frame waits for the boot loader, whose reply carries the device type and version,
 * and an optional check may refuse that device. Blocks up to 127 are then read and composed into a
 * file with the device version. The file is saved under a fresh name, and the host is told the
 * path.
 */
#include "operations/read_settings_job.h"

#include <ctime>
#include <vector>

#include "link/link_error.h"
#include "operations/block_reader.h"
#include "operations/job_messages.h"
#include "operations/settings_file.h"
#include "operations/new_settings_file.h"
#include "platform/utf8_path.h"

namespace vortaboot::operations {
namespace {

constexpr int kLastBlock = 127;
constexpr std::uint16_t kReadTimeoutMs = 500;

}  // namespace

JobOutcome RunReadSettingsJob(const JobEnvironment& environment, const SettingsFileTarget& target,
                              const DeviceCheck& check) {
  // Nobody is asked to power-cycle a device for a file that cannot be saved.
  if (const auto problem = SettingsFolderProblem(target.folder)) {
    environment.host.showError(*problem);
    return JobOutcome::Failed;
  }
  JobFrame frame(environment);
  if (!frame.start()) return JobOutcome::Failed;
  environment.host.processMessages();
  std::uint8_t deviceType = 0;
  std::uint16_t deviceVersion = 0;
  // Type and version are filled in by the callback given to waitForBootLoader; they stay 0 unless
  // it runs.
  const bool answered = frame.waitForBootLoader([&] {
    deviceType = environment.link.ReadByte();  // any device's settings can be saved
    deviceVersion = environment.link.ReadWord();
  });
  if (!answered) return frame.stoppedOutcome();
  environment.host.deviceIdentified(deviceType, deviceVersion);
  // With no check given, any device that answered is accepted.
  if (const char* refusal = check ? check(deviceType, deviceVersion) : nullptr) {
    environment.host.showError(refusal);
    return JobOutcome::Failed;
  }

  frame.beginWorkPhase(message::kReadingSettings, true);
  environment.link.ReplyTimeout = kReadTimeoutMs;
  std::vector<std::uint8_t> settingsData;
  try {
    settingsData = ReadSettingsBlocks(environment.link, frame, kLastBlock);
  } catch (const link::LineLost& lost) {
    // The report tells how many blocks were read out of kLastBlock before the line was lost.
    return frame.reportLineLost(lost, message::SettingsReadCutOff(frame.unitsDone(), kLastBlock), 1);
  }
  const auto fileBytes = ComposeSettingsFile(deviceVersion, settingsData);
  // A SettingsFileSaveError is not caught here and leaves the job after the device has been read.
  const std::string name = SaveNewSettingsFile(target.folder, target.localTime(), fileBytes);
  environment.host.fileUsed(target.folder / name, fileBytes);
  environment.host.showInformation(message::kSettingsSaved + platform::Utf8Of(target.folder / name));
  return JobOutcome::Completed;
}

LocalDateTime CurrentLocalTime() {
  const std::time_t now = std::time(nullptr);
  // std::localtime's result is copied at once into local.
  const std::tm local = *std::localtime(&now);
  // tm_year counts from 1900 and tm_mon from 0, hence the + 1900 and + 1.
  return {static_cast<std::uint16_t>(local.tm_year + 1900), static_cast<std::uint16_t>(local.tm_mon + 1),
          static_cast<std::uint16_t>(local.tm_mday), static_cast<std::uint16_t>(local.tm_hour),
          static_cast<std::uint16_t>(local.tm_min)};
}

}  // namespace vortaboot::operations
