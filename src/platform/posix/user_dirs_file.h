#pragma once
// The XDG user-dirs.dirs file, where desktops record the user's folders.

#include <filesystem>
#include <string_view>

namespace vortaboot::platform {

// The documents folder named in the file's text
// (XDG_DOCUMENTS_DIR="$HOME/Documents"); empty when the text names none or
// a relative one.
std::filesystem::path documentsFolderFromUserDirs(std::string_view text, const std::filesystem::path& home);

}  // namespace vortaboot::platform
