#pragma once
// Writes a saved settings file back into the device range by range, each
// range going where the device's own range table puts it.

#include "operations/device_job.h"

namespace vortaboot::operations {

// A file from another device or settings layout, or one that does not hold
// what its range table promises, is refused in the error box before anything
// is written. Link errors and an unreadable file leave as exceptions.
// With `verify`, the blocks holding the written ranges are read back while
// the boot loader still listens, and a byte the device did not keep is
// shown in the error box.
struct WriteSettingsOptions {
  bool verify = false;
};
JobOutcome RunWriteSettingsJob(const JobEnvironment& environment, WriteSettingsOptions options = {});

}  // namespace vortaboot::operations
