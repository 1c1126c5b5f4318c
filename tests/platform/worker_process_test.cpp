/*
 * Runs WorkerProcess against short /bin/sh scripts. Lines from standard output and standard error
 * arrive through nextLine, each tagged by fromError, until it returns nothing. After that, wait
 * gives the exit status, or 128 plus the signal number when a signal ended the worker.
 * IgnoredSignals sets dispositions in the test process, and the shell's SigIgn mask from /proc
 * shows which ones the worker starts with. Each StopKind is then sent with requestStop to a shell
 * that traps INT, HUP and TERM.
 */
#include "platform/worker_process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <initializer_list>
#include <map>

namespace vortaboot::platform {
namespace {

// Drains the worker until nextLine returns nothing.
std::vector<WorkerLine> allLines(WorkerProcess& worker) {
  std::vector<WorkerLine> lines;
  while (auto line = worker.nextLine()) lines.push_back(*line);
  return lines;
}

TEST(WorkerProcess, ReadsBothStreamsLineByLineAndReportsTheExitStatus) {
  std::string problem;
  auto worker =
      WorkerProcess::Start("/bin/sh", {"-c", "echo one; echo two >&2; sleep 0.05; printf 'no end'; exit 3"}, problem);
  ASSERT_TRUE(worker) << problem;
  const auto lines = allLines(*worker);
  // Three lines: the unterminated "no end" still counts as a line.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "one");
  EXPECT_FALSE(lines[0].fromError);
  EXPECT_EQ(lines[1].text, "two");
  EXPECT_TRUE(lines[1].fromError);
  EXPECT_EQ(lines[2].text, "no end") << "a last line without its line end still counts";
  EXPECT_EQ(worker->wait(), 3);
  EXPECT_EQ(worker->wait(), 3) << "asked again";
}

TEST(WorkerProcess, ASignalEndingTheWorkerAndAProgramThatCannotStart) {
  std::string problem;
  // The shell kills itself with SIGKILL, so it writes nothing and wait reports 128 + 9 = 137.
  auto killed = WorkerProcess::Start("/bin/sh", {"-c", "kill -9 $$"}, problem);
  ASSERT_TRUE(killed) << problem;
  EXPECT_TRUE(allLines(*killed).empty());
  EXPECT_EQ(killed->wait(), 128 + 9);

  EXPECT_EQ(WorkerProcess::Start("/nonexistent/program", {}, problem), nullptr);
  EXPECT_FALSE(problem.empty());
}

// Sets signals to be ignored for the test's span, as a shell does for an
// `&` job (SIGINT) and nohup does (SIGHUP).
class IgnoredSignals {
 public:
  explicit IgnoredSignals(std::initializer_list<int> signals) {
    // signal() returns the previous handler, which is stored per signal so the destructor can put
    // each one back.
    for (int signal : signals) kept_[signal] = ::signal(signal, SIG_IGN);
  }
  ~IgnoredSignals() {
    for (const auto& [signal, handler] : kept_) ::signal(signal, handler);
  }

 private:
  std::map<int, sighandler_t> kept_;
};

// The signals a process ignores, as its status in /proc shows them.
unsigned long long IgnoredMaskOfShell(WorkerProcess& worker) {
  const auto lines = allLines(worker);
  EXPECT_EQ(lines.size(), 1u);
  // The text after the colon is a hexadecimal mask; stoull skips the whitespace before it. With no
  // line, 0 is returned so the bit checks still run.
  return lines.empty() ? 0 : std::stoull(lines[0].text.substr(lines[0].text.find(':') + 1), nullptr, 16);
}

// In that mask, bit n-1 stands for signal n, so SIGHUP (1) is 0x1 and SIGINT (2) is 0x2.
constexpr unsigned long long bit(int signal) { return 1ull << (signal - 1); }

TEST(WorkerProcess, StartsWithTheStopsHandledByDefaultButKeepsAnIgnoredHangUp) {
  // All four are ignored in the test process. The worker must have INT, TERM and PIPE back at
  // their defaults yet keep HUP ignored.
  const IgnoredSignals ignored{SIGINT, SIGTERM, SIGPIPE, SIGHUP};
  std::string problem;
  auto worker = WorkerProcess::Start("/bin/sh", {"-c", "grep SigIgn /proc/$$/status"}, problem);
  ASSERT_TRUE(worker) << problem;
  const unsigned long long mask = IgnoredMaskOfShell(*worker);
  for (int signal : {SIGINT, SIGTERM, SIGPIPE}) {
    EXPECT_EQ(mask & bit(signal), 0u) << "signal " << signal << " is ignored in the worker";
  }
  EXPECT_NE(mask & bit(SIGHUP), 0u) << "what nohup asked holds for the whole run";
}

// No IgnoredSignals here, so the test process's own handling of SIGHUP applies, and the worker
// must not ignore HUP.
TEST(WorkerProcess, AHangUpTheParentDoesNotIgnoreIsNotIgnoredByTheWorker) {
  std::string problem;
  auto worker = WorkerProcess::Start("/bin/sh", {"-c", "grep SigIgn /proc/$$/status"}, problem);
  ASSERT_TRUE(worker) << problem;
  EXPECT_EQ(IgnoredMaskOfShell(*worker) & bit(SIGHUP), 0u);
}

// Started as an `&` job starts, with SIGINT and SIGTERM ignored: each stop
// still reaches the worker as the signal it was.
TEST(WorkerProcess, AStopIsPassedOnAsTheSignalItWas) {
  // A non-interactive POSIX shell cannot trap a signal that was ignored when it started. The traps
  // below therefore only fire if the worker starts with INT and TERM reset.
  const IgnoredSignals ignored{SIGINT, SIGTERM};
  const struct {
    StopKind kind;
    const char* seen;
  } cases[] = {{StopKind::Interrupt, "INT"}, {StopKind::HangUp, "HUP"}, {StopKind::Terminate, "TERM"}};
  for (const auto& stop : cases) {
    std::string problem;
    auto worker = WorkerProcess::Start(
        "/bin/sh",
        {"-c", "for s in INT HUP TERM; do trap \"echo $s; exit 5\" $s; done; echo ready; while :; do sleep 0.02; done"},
        problem);
    ASSERT_TRUE(worker) << problem;
    // Waiting for "ready" ensures the traps are set before the stop is sent.
    const auto ready = worker->nextLine();
    ASSERT_TRUE(ready);
    ASSERT_EQ(ready->text, "ready");
    worker->requestStop(stop.kind);
    const auto rest = allLines(*worker);
    ASSERT_EQ(rest.size(), 1u) << stop.seen;
    EXPECT_EQ(rest[0].text, stop.seen);
    // Each trap echoes the signal's name and exits with 5, so status 5 shows a trap ended the
    // shell.
    EXPECT_EQ(worker->wait(), 5);
  }
}

}  // namespace
}  // namespace vortaboot::platform
