#include "link/port_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "link/boot_commands.h"
#include "link_fixture.h"

namespace vortaboot::link {
namespace {

using testing::Bytes;
using testing::LinkRig;

struct Waiting : ::testing::Test {
  Waiting() {
    port = rig.ports.open(1).port;
    rig.ui.onPump = [this] { pumps.push_back(rig.clock.tickCount()); };
    start = rig.clock.tickCount();
  }
  std::size_t readUntil(std::uint32_t deadline) {
    PortWait wait(rig.clock, rig.ui);
    return wait.read(port.get(), buffer, deadline).count;
  }

  LinkRig rig;
  std::unique_ptr<platform::SerialPort> port;
  std::uint8_t buffer[8] = {};
  std::vector<std::uint32_t> pumps;
  std::uint32_t start = 0;
};

// The window gets control at least every 16 ms of a wait, and the port is
// woken no more often than that.
TEST_F(Waiting, WindowIsPumpedAtABoundedPace) {
  EXPECT_EQ(readUntil(start + 300), 0u);
  ASSERT_FALSE(pumps.empty());
  std::uint32_t previous = start;
  for (std::uint32_t pump : pumps) {
    EXPECT_LE(pump - previous, PortWait::kPumpIntervalMs);
    previous = pump;
  }
  EXPECT_GE(pumps.size(), 300 / PortWait::kPumpIntervalMs);
  EXPECT_LE(rig.line.readDeadlines.size(), 300 / PortWait::kPumpIntervalMs + 2);
}

// The window's turn ends at the deadline itself: a byte that comes then
// still counts.
TEST_F(Waiting, ByteAtTheDeadlineCountsWhenTheWindowsTurnEndsThere) {
  rig.line.deliver({0x42}, start + PortWait::kPumpIntervalMs);
  EXPECT_EQ(readUntil(start + PortWait::kPumpIntervalMs), 1u);
  EXPECT_EQ(pumps, std::vector<std::uint32_t>{start + PortWait::kPumpIntervalMs});
}

TEST_F(Waiting, TerminalWaitsInOneReadUntilTheDeadline) {
  rig.ui.windowShown = false;
  EXPECT_EQ(readUntil(start + 300), 0u);
  EXPECT_TRUE(pumps.empty());
  EXPECT_EQ(rig.line.readDeadlines, std::vector<std::uint32_t>{start + 300});
  EXPECT_EQ(rig.clock.tickCount(), start + 301) << "the clock reads past the deadline";
}

// A stop signal is handed to the user interface at once, which may end the
// wait by raising; otherwise the wait goes on to its byte.
TEST_F(Waiting, StopSignalIsHandedToTheTerminalAndTheWaitGoesOn) {
  rig.ui.windowShown = false;
  rig.line.stopAt(start + 50);
  rig.line.deliver({0x42}, start + 80);
  EXPECT_EQ(readUntil(start + 300), 1u);
  EXPECT_EQ(buffer[0], 0x42);
  EXPECT_EQ(pumps, std::vector<std::uint32_t>{start + 50});

  rig.line.stopAt(rig.clock.tickCount() + 10);
  rig.ui.onPump = [] { throw std::runtime_error("interrupted"); };
  EXPECT_THROW(readUntil(rig.clock.tickCount() + 300), std::runtime_error);
}

TEST_F(Waiting, ByteWaitingAlreadyIsTakenWithoutWaiting) {
  rig.line.deliver({1, 2, 3}, start);
  EXPECT_EQ(readUntil(start + 300), 3u);
  EXPECT_EQ(rig.clock.tickCount(), start);
}

// Nothing to wait in: a closed port. The wait still lasts until the
// deadline, as the reply wait always has.
TEST_F(Waiting, WithoutAPortTheDeadlineStillPasses) {
  port.reset();
  EXPECT_EQ(readUntil(start + 100), 0u);
  EXPECT_EQ(rig.clock.tickCount(), start + 101);
}

// A device gone (unplugged before or during the wait) ends the wait where
// it is found gone: nothing more can come, and the deadline is not waited for.
TEST_F(Waiting, DeviceGoneEndsTheWaitAtOnce) {
  struct Case {
    const char* name;
    std::uint32_t goneAfter;
  };
  for (auto [name, goneAfter] : {Case{"before the wait", 0}, Case{"during the wait", 40}}) {
    LinkRig fresh;
    auto freshPort = fresh.ports.open(1).port;
    const std::uint32_t began = fresh.clock.tickCount();
    fresh.line.goneAt = began + goneAfter;
    PortWait wait(fresh.clock, fresh.ui);
    const auto result = wait.read(freshPort.get(), buffer, began + 300);
    EXPECT_EQ(result.end, platform::ReadEnd::Failure) << name;
    EXPECT_EQ(result.count, 0u) << name;
    EXPECT_EQ(fresh.clock.tickCount(), began + goneAfter) << name;
  }
}

// A second stop signal raised from the message pump leaves the exchange at
// once, with RTS down and the priority put back.
TEST(Interrupting, StopRaisedDuringTheEchoLeavesTheLineAsItWas) {
  LinkRig rig;
  rig.ui.windowShown = false;
  auto rs = rig.openLink(2);
  rig.line.stopAt(rig.clock.tickCount() + 20);
  rig.ui.onPump = [] { throw std::runtime_error("interrupted"); };
  EXPECT_THROW(rs->Command(BootAddress, Identify), std::runtime_error);
  EXPECT_EQ(rig.line.writes.size(), 1u);
  EXPECT_EQ(rig.line.events.back(), "rts-");
  EXPECT_EQ(rig.priority.events, (std::vector<std::string>{"raise", "restore"}));
}

}  // namespace
}  // namespace vortaboot::link
