#pragma once
// Folders the system sets aside for the user.

#include <filesystem>

namespace vortaboot::platform {

// This program's folder inside the user's configuration folder
// (${XDG_CONFIG_HOME:-$HOME/.config}/vortaboot, %APPDATA%\vortaboot);
// empty when the system names no absolute folder for it.
std::filesystem::path UserConfigFolder();

}  // namespace vortaboot::platform
