#pragma once
// Files that must not replace anything: a temporary file created under a
// name nobody could have prepared, never through a link, then moved to its
// final name only if that name is still free.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "platform/file_problem.h"

namespace vortaboot::platform {

struct NewFile {
  std::filesystem::path path;  // empty when error is set
  FileError error;
};

// The part of a temporary file's name between its prefix and ".partial", a
// new one at each call. Left empty, a random one; tests choose their own to
// meet a name that is taken.
using TemporaryNamePart = std::function<std::string()>;

// Creates a new file in `folder` named `prefix`, a name part and
// ".partial", exclusively, writes `bytes` to it and flushes it to the disk.
// A name that is taken, by anything, is left alone and the next part tried.
// Nothing is left behind when it fails.
NewFile WriteTemporaryFile(const std::filesystem::path& folder, const std::string& prefix,
                           std::span<const std::uint8_t> bytes, const TemporaryNamePart& namePart = {});

// Gives the file `from` the name `to`, in the same folder, unless something
// named `to` exists (AlreadyExists then; `from` stays as it was).
FileError MoveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// None when `folder` exists, is a folder, and new files can be made in it.
FileError CheckWritableFolder(const std::filesystem::path& folder);

}  // namespace vortaboot::platform
