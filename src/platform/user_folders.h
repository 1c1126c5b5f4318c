#pragma once
// The user's own folders, as the system names them.

#include <filesystem>

namespace vortaboot::platform {

struct UserFolders {
  std::filesystem::path documents;  // the user's documents folder; empty when the system names none
  std::filesystem::path home;       // the user's home folder; empty when unknown
};

UserFolders userFolders();

// Whether the running user may create files in `folder`.
bool folderWritable(const std::filesystem::path& folder);

}  // namespace vortaboot::platform
