#pragma once
// Reads the device's settings (blocks 1 to 127) and saves them, scrambled,
// in a new settings file named from the date and time.

#include <filesystem>
#include <functional>

#include "operations/device_job.h"
#include "operations/settings_file_name.h"

namespace vortaboot::operations {

// The information box names the file with `folder` in front: an absolute
// folder tells the user exactly where the file went.
struct SettingsFileTarget {
  std::filesystem::path folder;
  std::function<LocalDateTime()> localTime;
};

// A folder where no file can be saved is reported in an error box before the
// port is opened. Link errors and a file that cannot be saved leave as
// exceptions, after the port is closed; nothing is left on disk then. The
// information box names the file actually written. A device `check` refuses
// is shown in the error box before anything is read from it.
JobOutcome RunReadSettingsJob(const JobEnvironment& environment, const SettingsFileTarget& target,
                              const DeviceCheck& check = {});

// The local date and time now.
LocalDateTime CurrentLocalTime();

}  // namespace vortaboot::operations
