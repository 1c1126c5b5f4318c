#pragma once
// Files that are no regular files, for tests of code that must refuse them.

#include <filesystem>

namespace vortaboot::testing {

// Makes a named pipe at `path`; false where the system keeps no pipes in folders.
bool MakePipe(const std::filesystem::path& path);

// Makes a character device at `path` that reads as empty, as the null
// device does; false where that takes rights the test lacks.
bool MakeEmptyCharacterDevice(const std::filesystem::path& path);

}  // namespace vortaboot::testing
