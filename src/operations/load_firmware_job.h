#pragma once
// Loads a firmware image into the device's program memory page by page,
// then marks block 0 so the device resets its settings.

#include "operations/device_job.h"
#include "operations/firmware_image.h"

namespace vortaboot::operations {

// Why `image` may not be loaded into the device that answered with this
// type and version: the message the job shows, else nullptr.
const char* FirmwareRefusal(const FirmwareImage& image, std::uint8_t deviceType, std::uint16_t deviceVersion);

// Asks for the image file and reads it before the port is opened; a file
// that cannot be read or used is refused in the error box then. Link errors
// of the work are shown in the error box.
JobOutcome RunLoadFirmwareJob(const JobEnvironment& environment);
// The same with an image read beforehand.
JobOutcome RunLoadFirmwareJob(const JobEnvironment& environment, FirmwareImage image);

}  // namespace vortaboot::operations
