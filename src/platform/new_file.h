#pragma once
// Files that must not replace anything: a temporary file created under a
// name nobody could have prepared, never through a link, then moved to its
// final name only if that name is still free.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/file_problem.h"

namespace vortaboot::platform {

struct NewFile {
  std::filesystem::path path;  // empty when error is set
  FileError error;
};

// Creates a new file in `folder` named `prefix`, a random part and
// ".partial", exclusively, writes `bytes` to it and flushes it to the disk.
// Nothing is left behind when it fails.
NewFile WriteTemporaryFile(const std::filesystem::path& folder, const std::string& prefix,
                           std::span<const std::uint8_t> bytes);

// Gives the file `from` the name `to`, in the same folder, unless something
// named `to` exists (AlreadyExists then; `from` stays as it was).
FileError MoveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// None when `folder` exists, is a folder, and new files can be made in it.
FileError CheckWritableFolder(const std::filesystem::path& folder);

}  // namespace vortaboot::platform
