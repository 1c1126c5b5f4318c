/*
 * Turns errno values into FileError, closes descriptors, and writes byte spans whole; errno codes
 * without a FileProblem of their own become Other with the system's text, and the rest carry no
 * text.
 */
#include "platform/posix/posix_file_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vortaboot::platform {

FileError FileErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return {};
    case ENOENT:
      return {FileProblem::NotFound, {}};
    case EISDIR:
      return {FileProblem::IsFolder, {}};
    case ENOTDIR:
      return {FileProblem::NotAFolder, {}};
    case EACCES:
    case EPERM:
      return {FileProblem::AccessDenied, {}};
    case ENOSPC:
    case EDQUOT:
      return {FileProblem::NoSpace, {}};
    case EROFS:
      return {FileProblem::ReadOnlyFileSystem, {}};
    case EEXIST:
      return {FileProblem::AlreadyExists, {}};
    case EFBIG:
      return {FileProblem::TooLarge, {}};
    default:
      return {FileProblem::Other, std::strerror(error)};
  }
}

FileError LastFileError() { return FileErrorFromErrno(errno); }

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

FileError Descriptor::close() {
  // std::exchange marks the descriptor closed before close runs, so the destructor never closes
  // the same number again, even when close fails.
  const int result = ::close(std::exchange(fd_, -1));
  return result == 0 ? FileError{} : LastFileError();
}

FileError WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return LastFileError();
    // A partial write, say 3 of 10 bytes, drops those 3, and the loop writes the remaining 7.
    bytes = bytes.subspan(static_cast<std::size_t>(put));
  }
  return {};
}

}  // namespace vortaboot::platform
