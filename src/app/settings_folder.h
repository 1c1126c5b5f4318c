#pragma once
// Where the window saves settings files. Beside the executable, as always,
// when the user may write there; an installed copy (/usr/bin, Program Files)
// cannot, and then the files go to a folder of the user's own.

#include <filesystem>
#include <functional>
#include <string>

#include "platform/user_folders.h"

namespace vortaboot::app {

struct SettingsFolders {
  std::filesystem::path perUser;  // used when the executable's folder is not writable
  std::function<bool(const std::filesystem::path&)> writable;
};

// <documents>/vortaboot, else <home>/vortaboot; empty when neither is known.
std::filesystem::path PerUserSettingsFolder(const platform::UserFolders& folders);

// The system's folders and its writability test.
SettingsFolders SystemSettingsFolders();

// The executable's folder when writable, otherwise the per-user folder (the
// executable's folder when there is none: saving there then names the reason).
std::filesystem::path ChooseSettingsFolder(const std::filesystem::path& executableFolder,
                                           const SettingsFolders& folders);

// Makes the folder when it is missing, before the device is asked for
// anything. Returns the message for the user when it cannot, else "".
std::string MakeSettingsFolder(const std::filesystem::path& folder);

}  // namespace vortaboot::app
