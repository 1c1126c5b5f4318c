#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/new_file.h"

namespace vortaboot::platform {

NewFileResult WriteNewFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  NewFileResult result;
  const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    result.existed = errno == EEXIST;
    if (!result.existed) result.failure = std::strerror(errno);
    return result;
  }
  const bool written = ::write(descriptor, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  const int writeError = errno;
  if (::close(descriptor) == 0 && written) {
    result.created = true;
    return result;
  }
  result.failure = std::strerror(written ? errno : writeError);
  ::unlink(file.c_str());
  return result;
}

}  // namespace vortaboot::platform
