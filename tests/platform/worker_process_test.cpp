#include "platform/worker_process.h"

#include <gtest/gtest.h>

namespace vortaboot::platform {
namespace {

std::vector<WorkerLine> allLines(WorkerProcess& worker) {
  std::vector<WorkerLine> lines;
  while (auto line = worker.nextLine()) lines.push_back(*line);
  return lines;
}

TEST(WorkerProcess, ReadsBothStreamsLineByLineAndReportsTheExitStatus) {
  std::string problem;
  auto worker = WorkerProcess::Start("/bin/sh", {"-c", "echo one; echo two >&2; sleep 0.05; printf 'no end'; exit 3"},
                                     problem);
  ASSERT_TRUE(worker) << problem;
  const auto lines = allLines(*worker);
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
  auto killed = WorkerProcess::Start("/bin/sh", {"-c", "kill -9 $$"}, problem);
  ASSERT_TRUE(killed) << problem;
  EXPECT_TRUE(allLines(*killed).empty());
  EXPECT_EQ(killed->wait(), 128 + 9);

  EXPECT_EQ(WorkerProcess::Start("/nonexistent/program", {}, problem), nullptr);
  EXPECT_FALSE(problem.empty());
}

}  // namespace
}  // namespace vortaboot::platform
