/*
 * Reads, checks and rewrites regular files, refusing folders and anything else that is not a
 * regular file, each with its own FileProblem. ReadRegularFile checks the size against a limit
 * before opening and again while reading. CheckWritableRegularFile tests write access without
 * opening the file. RewriteRegularFile truncates and writes the existing file in place, without
 * following a final link.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_file_io.h"
#include "platform/regular_file.h"

namespace vortaboot::platform {
namespace {

FileError KindError(const struct stat& status) {
  if (S_ISDIR(status.st_mode)) return {FileProblem::IsFolder, {}};
  if (!S_ISREG(status.st_mode)) return {FileProblem::NotRegularFile, {}};
  return {};
}

FileError ReadAll(int fd, std::uintmax_t maxBytes, std::vector<std::uint8_t>& bytes) {
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return LastFileError();
    if (got == 0) return {};
    // The limit is checked on every chunk, because the file may have grown since fstat: with
    // maxBytes 100, a stored 90 plus a read of 20 gives TooLarge.
    if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) return {FileProblem::TooLarge, {}};
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
}

}  // namespace

// Looked at before it is opened, so that a pipe or a device is never
// opened; opened without blocking and looked at again, in case it was
// swapped meanwhile.
FileContents ReadRegularFile(const std::filesystem::path& file, std::uintmax_t maxBytes) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return {{}, LastFileError()};
  if (FileError kind = KindError(status)) return {{}, kind};
  // A st_size above the limit is refused before opening, so an oversized file is never read.
  if (static_cast<std::uintmax_t>(status.st_size) > maxBytes) return {{}, {FileProblem::TooLarge, {}}};
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return {{}, LastFileError()};
  if (::fstat(fd.get(), &status) != 0) return {{}, LastFileError()};
  if (FileError kind = KindError(status)) return {{}, kind};
  FileContents contents;
  contents.bytes.reserve(static_cast<std::size_t>(status.st_size));
  contents.error = ReadAll(fd.get(), maxBytes, contents.bytes);
  if (contents.error) contents.bytes.clear();
  return contents;
}

FileError CheckWritableRegularFile(const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return LastFileError();
  if (FileError kind = KindError(status)) return kind;
  // With no write bit set for anyone, AccessDenied is returned directly; access alone would pass
  // such a file for the superuser.
  if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return {FileProblem::AccessDenied, {}};
  if (::access(file.c_str(), W_OK) != 0) return LastFileError();
  return {};
}

FileError RewriteRegularFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  struct stat status {};
  // Unlike stat, lstat sees a link itself, which KindError then refuses as not a regular file.
  if (::lstat(file.c_str(), &status) != 0) return LastFileError();
  if (FileError kind = KindError(status)) return kind;
  Descriptor fd(::open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return errno == ELOOP ? FileError{FileProblem::NotRegularFile, {}} : LastFileError();
  if (::fstat(fd.get(), &status) != 0) return LastFileError();
  if (FileError kind = KindError(status)) return kind;
  if (::ftruncate(fd.get(), 0) != 0) return LastFileError();
  if (FileError error = WriteAll(fd.get(), bytes)) return error;
  return fd.close();
}

}  // namespace vortaboot::platform
