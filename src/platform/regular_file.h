#pragma once
// Reading files the user names, which may be anything: only regular files
// are read, never more than a limit, and a pipe or a device is refused
// without being read (opening one must not block or disturb it).

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/file_problem.h"

namespace vortaboot::platform {

struct FileContents {
  std::vector<std::uint8_t> bytes;
  FileError error;  // bytes are empty when set
};

// The whole file; a link is followed to what it points to. TooLarge when
// the file holds more than `maxBytes`.
FileContents ReadRegularFile(const std::filesystem::path& file, std::uintmax_t maxBytes);

// None when `file` (or what its link points to) is a regular file that the
// user may write and has not protected by taking away every write
// permission; otherwise why not.
FileError CheckWritableRegularFile(const std::filesystem::path& file);

// Truncates an existing regular file and writes `bytes` into it, never
// through a link and never into anything but a regular file.
FileError RewriteRegularFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

}  // namespace vortaboot::platform
