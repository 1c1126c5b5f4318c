#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/journal_file.h"
#include "platform/posix/posix_file_io.h"

namespace vortaboot::platform {
namespace fs = std::filesystem;

namespace {

fs::path absoluteFrom(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || !fs::path(value).is_absolute()) return {};
  return value;
}

// Appenders take turns through a lock on the file, so that a write that
// failed halfway can be cut off before anyone appends after it. One that
// does not get its turn soon appends anyway, and then never cuts anything.
bool TakeTurn(int fd) {
  using namespace std::chrono_literals;
  const auto giveUp = std::chrono::steady_clock::now() + 2s;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class PosixJournal : public AppendableJournal {
 public:
  explicit PosixJournal(int fd) : fd_(fd), ourTurn_(TakeTurn(fd)) {}

  bool endsWithLineFeed() override {
    struct stat status {};
    if (::fstat(fd_.get(), &status) != 0) return false;
    if (status.st_size == 0) return true;
    char last = 0;
    return ::pread(fd_.get(), &last, 1, status.st_size - 1) == 1 && last == '\n';
  }

  std::size_t append(std::string_view bytes, std::string& problem) override {
    struct stat status {};
    sizeBefore_ = ::fstat(fd_.get(), &status) == 0 ? status.st_size : -1;
    ssize_t written;
    do {
      written = ::write(fd_.get(), bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0) {
      problem = std::strerror(errno);
      return 0;
    }
    if (static_cast<std::size_t>(written) < bytes.size()) problem = "записана только часть строки";
    return static_cast<std::size_t>(written);
  }

  bool takeBack(std::size_t bytes) override {
    struct stat status {};
    if (!ourTurn_ || sizeBefore_ < 0 || ::fstat(fd_.get(), &status) != 0) return false;
    if (status.st_size != sizeBefore_ + static_cast<off_t>(bytes)) return false;
    return ::ftruncate(fd_.get(), sizeBefore_) == 0;
  }

 private:
  Descriptor fd_;
  bool ourTurn_;
  off_t sizeBefore_ = -1;
};

int OpenAppending(const fs::path& file) {
  // Non-blocking, so a FIFO put in the file's place cannot hold the job up.
  // Read as well, to see how the file ends, where the user lets us.
  constexpr int kFlags = O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  const int fd = ::open(file.c_str(), O_RDWR | kFlags, 0644);
  return fd >= 0 || errno != EACCES ? fd : ::open(file.c_str(), O_WRONLY | kFlags, 0644);
}

FileError KindError(const struct stat& status) {
  if (S_ISDIR(status.st_mode)) return {FileProblem::IsFolder, {}};
  if (!S_ISREG(status.st_mode)) return {FileProblem::NotRegularFile, {}};
  return {};
}

FileError ReadAtMost(int fd, std::size_t maxBytes, std::string& text) {
  char chunk[65536];
  while (text.size() < maxBytes) {
    const ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, maxBytes - text.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return LastFileError();
    if (got == 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
  }
  return {};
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

std::unique_ptr<AppendableJournal> OpenJournalForAppend(const fs::path& file, std::string& problem) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  if (error) {
    problem = error.message();
    return nullptr;
  }
  const int fd = OpenAppending(file);
  if (fd < 0) {
    problem = std::strerror(errno);
    return nullptr;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    problem = "это не обычный файл";
    return nullptr;
  }
  return std::make_unique<PosixJournal>(fd);
}

// Looked at before it is opened, so that a pipe or a device is never
// opened; opened without blocking and looked at again, in case it was
// swapped meanwhile.
JournalEnd ReadJournalEnd(const fs::path& file, std::uintmax_t maxBytes) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return {{}, false, LastFileError()};
  if (FileError kind = KindError(status)) return {{}, false, kind};
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return {{}, false, LastFileError()};
  if (::fstat(fd.get(), &status) != 0) return {{}, false, LastFileError()};
  if (FileError kind = KindError(status)) return {{}, false, kind};
  JournalEnd end;
  const auto size = static_cast<std::uintmax_t>(status.st_size);
  end.cut = size > maxBytes;
  if (end.cut && ::lseek(fd.get(), static_cast<off_t>(size - maxBytes), SEEK_SET) < 0)
    return {{}, false, LastFileError()};
  end.error = ReadAtMost(fd.get(), static_cast<std::size_t>(maxBytes), end.text);
  if (end.error) end.text.clear();
  return end;
}

}  // namespace vortaboot::platform
