// Workers on Windows: this very test program started again as the worker,
// running only the child part named in the environment.

#include <windows.h>
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/executable_path.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"
#include "platform/worker_process.h"

namespace vortaboot::platform {
namespace {

constexpr const wchar_t* kChildVariable = L"VORTABOOT_WORKER_CHILD";

bool RunningAsChild(const wchar_t* part) {
  wchar_t value[64];
  const DWORD length = ::GetEnvironmentVariableW(kChildVariable, value, 64);
  return length > 0 && length < 64 && std::wstring(value, length) == part;
}

// The parent side: starts this program as a worker running `part`.
std::unique_ptr<WorkerProcess> StartChild(const wchar_t* part, std::vector<std::string> arguments = {}) {
  ::SetEnvironmentVariableW(kChildVariable, part);
  arguments.insert(arguments.begin(), "--gtest_filter=Win32WorkerChild.*");
  std::string problem;
  auto worker = WorkerProcess::Start(executablePath(), arguments, problem);
  ::SetEnvironmentVariableW(kChildVariable, nullptr);
  EXPECT_TRUE(worker) << problem;
  return worker;
}

// The test framework writes lines of its own: only the child's count.
constexpr std::string_view kMark = "child:";

std::optional<WorkerLine> NextChildLine(WorkerProcess& worker) {
  while (auto line = worker.nextLine()) {
    if (line->text.starts_with(kMark)) return WorkerLine{line->fromError, line->text.substr(kMark.size())};
  }
  return std::nullopt;
}

std::vector<WorkerLine> AllLines(WorkerProcess& worker) {
  std::vector<WorkerLine> lines;
  while (auto line = NextChildLine(worker)) lines.push_back(*line);
  return lines;
}

// The worker's own part: its arguments back on both streams, the last line
// without a line end.
TEST(Win32WorkerChild, Echo) {
  if (!RunningAsChild(L"echo")) GTEST_SKIP() << "the worker's part";
  const auto arguments = ProgramArguments(0, nullptr);
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::cout << kMark << "[" << arguments[i] << "]" << std::endl;
    std::cerr << kMark << "err " << i << std::endl;
  }
  std::cout << kMark << "no end" << std::flush;
  std::_Exit(3);
}

TEST(Win32WorkerChild, WaitForStop) {
  if (!RunningAsChild(L"stop")) GTEST_SKIP() << "the worker's part";
  catchStopSignals();
  std::cout << kMark << "ready" << std::endl;
  for (int i = 0; i < 1000 && !stopRequested(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::cout << kMark << "stops " << stopCount() << std::endl;
  std::_Exit(stopExitStatus());
}

TEST(Win32WorkerProcess, PassesArgumentsWhole_ReadsBothStreamsAndTheExitStatus) {
  const std::vector<std::string> tricky{"plain",           "two words",           "", "quote\"inside", "trailing\\",
                                        "back\\\\\"quote", "\u041a\u041e\u041c 7"};
  auto worker = StartChild(L"echo", tricky);
  ASSERT_TRUE(worker);
  std::vector<std::string> out, err;
  for (const auto& line : AllLines(*worker)) (line.fromError ? err : out).push_back(line.text);
  ASSERT_EQ(out.size(), tricky.size() + 2);  // the filter, the arguments, "no end"
  for (std::size_t i = 0; i < tricky.size(); ++i) EXPECT_EQ(out[i + 1], "[" + tricky[i] + "]");
  EXPECT_EQ(out.back(), "no end") << "a last line without its line end still counts";
  EXPECT_EQ(err.size(), tricky.size() + 1);
  EXPECT_EQ(err.front(), "err 0") << "no carriage return left on a line";
  EXPECT_EQ(worker->wait(), 3);
  EXPECT_EQ(worker->wait(), 3) << "asked again";
}

// The worker ends as a shell reports a program the very stop its parent got
// would have ended.
TEST(Win32WorkerProcess, AStopReachesTheWorkerOnceAsTheKindItWas) {
  const struct {
    StopKind kind;
    int status;
  } cases[] = {{StopKind::Interrupt, 128 + 2}, {StopKind::HangUp, 128 + 1}, {StopKind::Terminate, 128 + 15}};
  for (const auto& stop : cases) {
    auto worker = StartChild(L"stop");
    ASSERT_TRUE(worker);
    auto first = NextChildLine(*worker);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->text, "ready");
    worker->requestStop(stop.kind);
    const auto rest = AllLines(*worker);
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.front().text, "stops 1");
    EXPECT_EQ(worker->wait(), stop.status);
    worker->requestStop(stop.kind);  // once it has ended: nothing
  }
}

TEST(Win32WorkerProcess, AProgramThatCannotStartIsReported) {
  std::string problem;
  EXPECT_EQ(WorkerProcess::Start(L"C:\\no\\such\\program.exe", {}, problem), nullptr);
  EXPECT_FALSE(problem.empty());
}

}  // namespace
}  // namespace vortaboot::platform
