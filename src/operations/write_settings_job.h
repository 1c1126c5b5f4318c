#pragma once
// Writes a saved settings file back into the device range by range, each
// range going where the device's own range table puts it.

#include "operations/device_job.h"
#include "operations/settings_file.h"

namespace vortaboot::operations {

// The file is chosen once the device has answered, and read then, once. A
// file that cannot be read, one from another device or settings layout, or
// one that does not hold what its range table promises, is refused in the
// error box before anything is written. Link errors leave as exceptions.
// With `verify`, the blocks holding the written ranges are read back while
// the boot loader still listens, and a byte the device did not keep is
// shown in the error box.
struct WriteSettingsOptions {
  bool verify = false;
};
JobOutcome RunWriteSettingsJob(const JobEnvironment& environment, WriteSettingsOptions options = {});
// The same with a settings file read beforehand, before the port was opened.
JobOutcome RunWriteSettingsJob(const JobEnvironment& environment, SettingsFile settings,
                               WriteSettingsOptions options = {});

}  // namespace vortaboot::operations
