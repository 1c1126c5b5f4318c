// The frame every job shares, seen through the settings read job, which
// adds nothing of its own before the boot loader answers.

#include <gtest/gtest.h>

#include <algorithm>

#include "job_rig.h"
#include "link/boot_commands.h"
#include "operations/read_settings_job.h"
#include "temp_folder.h"

namespace vortaboot::operations {
namespace {

using testing::JobRig;

// A device that leaves its first `polls` Identify requests unanswered.
sim::DeviceSetup silentFor(unsigned polls) {
  // Differs from a default DeviceSetup only in silentPolls.
  sim::DeviceSetup setup;
  setup.silentPolls = polls;
  return setup;
}

// The device stays silent for 1000 polls, so within these tests it never answers. run() passes the
// temp folder for the settings file and a fixed clock function.
struct WaitingJob : ::testing::Test {
  JobOutcome run() {
    return RunReadSettingsJob(rig.environment(), {folder.path(), [] { return LocalDateTime{2024, 12, 4, 9, 5}; }});
  }
  testing::TempFolder folder;
  JobRig rig{silentFor(1000)};
};

TEST_F(WaitingJob, DeviceThatNeverAnswersWaitsUntilCancelled) {
  int polls = 0;
  // Wraps the rig's peer, captured by value, to count every frame written while the scripted
  // device still sees each one.
  rig.link.line.peer = [&, inner = rig.link.line.peer](const testing::Bytes& frame) {
    ++polls;
    inner(frame);
  };
  // Three Identify attempts are made per poll, so 3 * 4 frames means the cancel is seen after the
  // fourth poll.
  rig.host.onPump = [&] { rig.host.cancelClicked = polls >= 3 * 4; };
  // A cancelled job shows no error or information, closes the port and window, writes no file and
  // shows only the power-cycle label.
  EXPECT_EQ(run(), JobOutcome::Cancelled);
  EXPECT_TRUE(rig.host.errors.empty());
  EXPECT_TRUE(rig.host.informations.empty());
  EXPECT_FALSE(rig.portOpen());
  EXPECT_FALSE(rig.host.windowAlive);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "no settings file";
  EXPECT_EQ(rig.host.labels(), std::vector<std::string>{"Переподключите питание МК"});
  EXPECT_EQ(rig.rs->ReplyTimeout, 100);
}

TEST_F(WaitingJob, BetweenFailedPollsThePortIsReopenedAndThreeHundredMillisecondsPass) {
  int pumps = 0;  // one right after the window is shown, then one per failed poll
  // Pumps 2, 3 and 4 follow failed polls 1, 2 and 3, so the cancel is set after the third poll.
  // That leaves two 300 ms waits and two reopens, three opens in all.
  rig.host.onPump = [&] { rig.host.cancelClicked = ++pumps == 1 + 3; };
  EXPECT_EQ(run(), JobOutcome::Cancelled);
  const auto& sleeps = rig.link.clock.sleeps;
  EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 300u), 2) << "none after the poll that saw the cancel";
  const auto& events = rig.link.line.events;
  EXPECT_EQ(std::count(events.begin(), events.end(), "open"), 3) << "opened at the start and after two polls";
  EXPECT_EQ(events.back(), "close");
  EXPECT_EQ(rig.link.line.writes.size(), 9u) << "three Identify attempts per poll";
}

// Seven silent attempts at three per poll make polls 1 and 2 fail whole. The seventh is the first
// attempt of poll 3 and the eighth is answered: 8 Identify codes and two 300 ms waits.
TEST(JobFrame, PowerCycledDeviceIsFoundAfterSilentPolls) {
  JobRig rig(silentFor(7));
  testing::TempFolder folder;
  EXPECT_EQ(RunReadSettingsJob(rig.environment(), {folder.path(),
                                                   [] {
                                                     return LocalDateTime{2024, 1, 1, 0, 0};
                                                   }}),
            JobOutcome::Completed);
  const auto codes = rig.codes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), link::Identify), 8);
  EXPECT_EQ(std::count(rig.link.clock.sleeps.begin(), rig.link.clock.sleeps.end(), 300u), 2)
      << "7 unanswered attempts are two whole failed polls and the first of the third";
}

// Polling a port that never opened would ask for a power cycle for ever:
// the job ends at once, with the one message that says why.
TEST(JobFrame, NoPortAtAllEndsTheJobWithOneMessage) {
  // Runs once with a stale PortNumber of 1 and once with 0 after an empty scan. Either way exactly
  // one error appears across link and host, nothing is sent, and PortNumber ends at 0.
  for (int portBefore : {1, 0}) {
    JobRig rig;
    rig.link.ports.present.clear();
    rig.rs->ScanPorts();
    rig.rs->PortNumber = portBefore;
    testing::TempFolder folder;
    EXPECT_EQ(RunReadSettingsJob(rig.environment(), {folder.path(), [] { return LocalDateTime{}; }}),
              JobOutcome::Failed);
    const auto shown = rig.link.ui.errors.size() + rig.host.errors.size();
    EXPECT_EQ(shown, 1u) << "port " << portBefore;
    EXPECT_TRUE(rig.codes().empty());
    EXPECT_EQ(rig.rs->PortNumber, 0);
  }
}

// The port is listed but refused for permission. The job fails with a single host error mentioning
// dialout, before any window or command.
TEST(JobFrame, PortThatCannotBeOpenedEndsTheJobWithTheReasonBeforeAnyPoll) {
  JobRig rig;
  rig.link.ports.present.insert(2);
  rig.link.ports.refusal = platform::OpenFailure::PermissionDenied;
  rig.rs->ScanPorts();
  rig.rs->PortNumber = 2;
  testing::TempFolder folder;
  EXPECT_EQ(RunReadSettingsJob(rig.environment(), {folder.path(), [] { return LocalDateTime{}; }}), JobOutcome::Failed);
  ASSERT_EQ(rig.host.errors.size(), 1u);
  EXPECT_NE(rig.host.errors[0].find("dialout"), std::string::npos) << rig.host.errors[0];
  EXPECT_TRUE(rig.link.ui.errors.empty());
  EXPECT_TRUE(rig.codes().empty()) << "nothing was polled";
  EXPECT_EQ(std::count(rig.host.events.begin(), rig.host.events.end(), "window-created"), 0)
      << "no power cycle asked for";
}

TEST(JobFrame, PortUnpluggedDuringTheWaitEndsTheJobOnce) {
  JobRig rig(silentFor(1000));
  int pumps = 0;
  // The third pump happens during the silent wait; removing port 1 there must end the job with one
  // error naming COM1 and the disconnect wording.
  rig.host.onPump = [&] {
    if (++pumps == 3) rig.link.ports.present.erase(1);
  };
  testing::TempFolder folder;
  EXPECT_EQ(RunReadSettingsJob(rig.environment(), {folder.path(), [] { return LocalDateTime{}; }}), JobOutcome::Failed);
  ASSERT_EQ(rig.host.errors.size(), 1u);
  EXPECT_NE(rig.host.errors[0].find("COM1"), std::string::npos) << rig.host.errors[0];
  EXPECT_NE(rig.host.errors[0].find("отключён"), std::string::npos) << rig.host.errors[0];
  EXPECT_FALSE(rig.portOpen());
}

// The line fails while the device is polled (a cable pulled): the port is
// opened again at once, without the poll's time-outs. An adapter back by
// then is polled on; one still gone ends the job, the journal told first.
TEST(JobFrame, LineLostWhilePollingIsOpenedAgainAtOnce) {
  // The line goes dead 40 ms after the start, and each pump acts only once the line is gone. With
  // back, the loss is undone and polling goes on. Otherwise port 1 disappears, and the job fails
  // at the 40 ms mark with "adapter-lost" told once and one "not found" error.
  for (bool back : {true, false}) {
    JobRig rig(silentFor(1));
    const std::uint32_t start = rig.link.clock.tickCount();
    rig.link.line.goneAt = start + 40;
    rig.host.onPump = [&] {
      if (!rig.link.line.isGone()) return;
      if (back) {
        rig.link.line.goneAt.reset();
      } else {
        rig.link.ports.present.erase(1);
      }
    };
    testing::TempFolder folder;
    const JobOutcome outcome = RunReadSettingsJob(rig.environment(), {folder.path(), [] { return LocalDateTime{}; }});
    const auto& events = rig.host.events;
    const auto lostTold = std::count(events.begin(), events.end(), "adapter-lost");
    EXPECT_EQ(rig.link.ports.opens.size(), 2u) << back << ": opened at the start and once after the loss";
    if (back) {
      EXPECT_EQ(outcome, JobOutcome::Completed);
      EXPECT_EQ(lostTold, 0);
      EXPECT_TRUE(rig.host.errors.empty());
    } else {
      EXPECT_EQ(outcome, JobOutcome::Failed);
      EXPECT_EQ(lostTold, 1);
      ASSERT_EQ(rig.host.errors.size(), 1u);
      EXPECT_EQ(rig.host.errors[0].rfind("COM1 (scripted1) не найден", 0), 0u) << rig.host.errors[0];
      EXPECT_EQ(rig.link.clock.tickCount(), start + 40) << "no poll time-out waited for";
    }
  }
}

}  // namespace
}  // namespace vortaboot::operations
