#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/journal_file.h"

namespace vortaboot::platform {
namespace fs = std::filesystem;

namespace {

fs::path absoluteFrom(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || !fs::path(value).is_absolute()) return {};
  return value;
}

}  // namespace

fs::path JournalFile() {
  fs::path state = absoluteFrom("XDG_STATE_HOME");
  if (state.empty()) {
    const fs::path home = absoluteFrom("HOME");
    if (home.empty()) return {};
    state = home / ".local" / "state";
  }
  return state / "vortaboot" / "journal.jsonl";
}

std::string AppendLine(const fs::path& file, const std::string& line) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  if (error) return error.message();
  // Non-blocking, so a FIFO put in the file's place cannot hold the job up.
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) return std::strerror(errno);
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return "это не обычный файл";
  }
  const ssize_t written = ::write(fd, line.data(), line.size());
  const int writeError = errno;
  ::close(fd);
  if (written < 0) return std::strerror(writeError);
  if (static_cast<std::size_t>(written) != line.size()) return "записана только часть строки";
  return "";
}

}  // namespace vortaboot::platform
