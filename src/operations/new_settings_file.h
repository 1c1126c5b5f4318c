#pragma once
// Saving a settings file that never replaces another: the bytes go to a
// temporary file of a name nobody could prepare, which then takes the first
// free name of the minute; a file that appears meanwhile is kept.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "operations/settings_file_name.h"
#include "platform/new_file.h"

namespace vortaboot::operations {

// Its message is shown to the user as is.
class SettingsFileSaveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Why no settings file can be saved in `folder`, in words for the user;
// nullopt when one can.
std::optional<std::string> SettingsFolderProblem(const std::filesystem::path& folder);

// Saves `bytes` in `folder` and returns the name taken, without the folder.
// Throws SettingsFileSaveError; nothing is left behind then. `namePart`
// names the temporary file (random when empty).
std::string SaveNewSettingsFile(const std::filesystem::path& folder, const LocalDateTime& moment,
                                std::span<const std::uint8_t> bytes, const platform::TemporaryNamePart& namePart = {});

}  // namespace vortaboot::operations
