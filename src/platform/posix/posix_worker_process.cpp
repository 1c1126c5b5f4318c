/*
 * Runs a worker program with posix_spawn in its own process group, with its stdout and stderr on
 * two pipes, and returns its output line by line. nextLine polls both pipes, buffers each stream
 * apart and returns whole lines, marking which stream each came from; an unterminated last line
 * comes out once its stream closes. wait reaps the worker and caches its status, and requestStop
 * signals it only until then, both under one mutex.
 */
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/worker_process.h"

extern char** environ;

namespace vortaboot::platform {
namespace {

int signalFor(StopKind kind) {
  switch (kind) {
    case StopKind::HangUp:
      return SIGHUP;
    case StopKind::Terminate:
      return SIGTERM;
    default:
      return SIGINT;
  }
}

// An `&` job of a script starts with SIGINT ignored, and ignored signals
// are inherited: a worker so started could never be stopped. SIGHUP keeps
// what the parent has: ignored stays ignored (nohup), caught becomes default.
void resetSignalHandling(posix_spawnattr_t& attributes) {
  // SIGINT, SIGTERM and SIGPIPE go back to default in the child; SIGHUP is not in the set, and the
  // child starts with no signal blocked.
  sigset_t toDefault;
  sigemptyset(&toDefault);
  for (int signal : {SIGINT, SIGTERM, SIGPIPE}) sigaddset(&toDefault, signal);
  sigset_t noneBlocked;
  sigemptyset(&noneBlocked);
  posix_spawnattr_setsigdefault(&attributes, &toDefault);
  posix_spawnattr_setsigmask(&attributes, &noneBlocked);
}

class Pipe {
 public:
  bool open() { return ::pipe2(ends_.data(), O_CLOEXEC) == 0; }
  ~Pipe() {
    for (int fd : ends_) {
      if (fd >= 0) ::close(fd);
    }
  }
  int release(int end) { return std::exchange(ends_[end], -1); }
  int end(int which) const { return ends_[which]; }
  void close(int which) {
    ::close(ends_[which]);
    ends_[which] = -1;
  }

 private:
  std::array<int, 2> ends_{-1, -1};
};

class PosixWorkerProcess : public WorkerProcess {
 public:
  PosixWorkerProcess(pid_t pid, int out, int err) : pid_(pid), streams_{{{out, false, {}}, {err, true, {}}}} {}
  ~PosixWorkerProcess() override {
    for (auto& stream : streams_) {
      if (stream.fd >= 0) ::close(stream.fd);
    }
    // Closing the read ends first means a worker still writing gets SIGPIPE, left at default,
    // instead of blocking on a full pipe, so the wait below can end.
    wait();
  }

  std::optional<WorkerLine> nextLine() override {
    for (;;) {
      for (auto& stream : streams_) {
        if (auto line = takeLine(stream)) return line;
      }
      // Buffered lines are taken before this check, so text left in pending is not lost when both
      // streams close together.
      if (streams_[0].fd < 0 && streams_[1].fd < 0) return std::nullopt;
      readMore();
    }
  }

  int wait() override {
    if (status_) return *status_;
    int raw = 0;
    // Waited for without reaping first, so that requestStop can never hit
    // another process that got the number in between.
    siginfo_t ended{};
    while (::waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    std::lock_guard lock(reaping_);
    while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
    // A worker killed by SIGTERM (15) yields 143, as a shell reports it; a normal exit yields its
    // exit code.
    status_ = WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : WEXITSTATUS(raw);
    return *status_;
  }

  void requestStop(StopKind kind) override {
    std::lock_guard lock(reaping_);
    // Once status_ is set, the pid may already belong to another process, so no signal is sent.
    if (!status_) ::kill(pid_, signalFor(kind));
  }

 private:
  struct Stream {
    int fd;
    bool fromError;
    std::string pending;
  };

  static std::optional<WorkerLine> takeLine(Stream& stream) {
    const auto end = stream.pending.find('\n');
    if (end == std::string::npos) {
      // While the stream is open, an unterminated tail waits for more bytes; after the stream
      // closes, the tail becomes a final line.
      if (stream.fd >= 0 || stream.pending.empty()) return std::nullopt;
      return WorkerLine{stream.fromError, std::exchange(stream.pending, {})};
    }
    WorkerLine line{stream.fromError, stream.pending.substr(0, end)};
    stream.pending.erase(0, end + 1);
    return line;
  }

  void readMore() {
    std::array<pollfd, 2> watched{};
    for (std::size_t i = 0; i < 2; ++i) watched[i] = {streams_[i].fd, POLLIN, 0};
    if (::poll(watched.data(), watched.size(), -1) < 0) return;  // EINTR: look again
    for (std::size_t i = 0; i < 2; ++i) {
      if (watched[i].fd < 0 || watched[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(watched[i].fd, buffer, sizeof buffer);
      // End of file, or a read error other than EINTR, closes that stream; EINTR leaves it for the
      // next poll.
      if (got > 0) {
        streams_[i].pending.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(streams_[i].fd);
        streams_[i].fd = -1;
      }
    }
  }

  pid_t pid_;
  std::array<Stream, 2> streams_;
  std::optional<int> status_;  // set, under reaping_, once the worker is reaped
  std::mutex reaping_;
};

}  // namespace

std::unique_ptr<WorkerProcess> WorkerProcess::Start(const std::filesystem::path& program,
                                                    const std::vector<std::string>& arguments, std::string& problem) {
  Pipe out, err;
  if (!out.open() || !err.open()) {
    problem = std::strerror(errno);
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out.end(1), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.end(1), STDERR_FILENO);
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // A process group of its own: Ctrl+C on the terminal reaches the parent
  // only, and the parent passes it on, once per press.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attributes, 0);
  resetSignalHandling(attributes);
  pid_t pid = -1;
  // posix_spawn reports failure in its return value, not in errno, and it uses the program path as
  // given, without a PATH search.
  const int failed = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    problem = std::strerror(failed);
    return nullptr;
  }
  // The parent's copies of the write ends are closed so that each pipe reaches end of file once
  // the worker exits.
  out.close(1);
  err.close(1);
  return std::make_unique<PosixWorkerProcess>(pid, out.release(0), err.release(0));
}

}  // namespace vortaboot::platform
