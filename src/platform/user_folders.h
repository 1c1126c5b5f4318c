#pragma once
// Folders the system sets aside for the user.

#include <filesystem>

namespace vortaboot::platform {

// This program's folder inside the user's configuration folder
// (${XDG_CONFIG_HOME:-$HOME/.config}/vortaboot, %APPDATA%\vortaboot);
// empty when the system names no absolute folder for it.
std::filesystem::path UserConfigFolder();

struct UserFolders {
  std::filesystem::path documents;  // the user's documents folder; empty when the system names none
  std::filesystem::path home;       // the user's home folder; empty when unknown
};

UserFolders userFolders();

// Whether the running user may create files in `folder`.
bool folderWritable(const std::filesystem::path& folder);

}  // namespace vortaboot::platform
