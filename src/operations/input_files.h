#pragma once
// The files a job takes from the user, read once, whole, before the device
// is asked anything, and checked the same way wherever they are used (the
// jobs and `info`): only regular files, no larger than their kind can be,
// of the kind the job expects by name and by content, and sound in
// themselves: an image holds a whole page, a settings file's own range table
// stays inside the file.

#include <filesystem>
#include <optional>
#include <string>

#include "operations/firmware_image.h"
#include "operations/settings_file.h"

namespace vortaboot::operations {

// 2048 whole pages (4 MiB) and a partial one: over an hour on the line at
// 19200 baud, far beyond any image loaded this way.
inline constexpr std::uintmax_t kMaxFirmwareFileSize = 2048 * 2048 + 2047;
// Range offsets and lengths are 16-bit: no range reaches beyond this.
inline constexpr std::uintmax_t kMaxSettingsFileSize = 2 + 2 * 65536;

struct FirmwareFile {
  FirmwareImage image;
  // Set when bytes after the last whole page, besides the trailer, will
  // not be loaded.
  std::optional<std::string> warning;
};

// ".rom", ".pset", ...: the name's extension in lower case.
std::string LowerExtension(const std::filesystem::path& file);

// Each throws FirmwareImageError or SettingsFileError with a message for
// the user, naming the file and why it cannot be used.
FirmwareFile LoadFirmwareFile(const std::filesystem::path& file);
SettingsFile LoadSettingsFile(const std::filesystem::path& file);

}  // namespace vortaboot::operations
