// The Windows side of ports, the single-instance name, priority and clock.

#include <windows.h>

#include <gtest/gtest.h>

#include <random>

#include "platform/clock.h"
#include "platform/priority.h"
#include "platform/serial_port.h"
#include "platform/single_instance.h"

namespace vortaboot::platform {
namespace {

std::string UniqueName() { return "vortaboot-test-" + std::to_string(std::random_device{}()) + ".exe"; }

TEST(Win32SingleInstance, NameIsHeldUntilItsHolderLetsGo) {
  const std::string name = UniqueName();
  auto first = TryLockInstance(InstanceLockFolder(), name);
  ASSERT_TRUE(first.lock) << first.failure;

  const auto second = TryLockInstance(InstanceLockFolder(), name);
  EXPECT_FALSE(second.lock);
  EXPECT_TRUE(second.heldElsewhere);
  EXPECT_EQ(second.failure, "");

  const auto other = TryLockInstance(InstanceLockFolder(), UniqueName());
  EXPECT_TRUE(other.lock) << "another executable name is another lock";

  first.lock.reset();
  EXPECT_TRUE(TryLockInstance(InstanceLockFolder(), name).lock);
}

TEST(Win32SingleInstance, NameTheSystemRefusesIsReportedWithTheReason) {
  // Backslashes name a namespace; an unknown one makes creation fail.
  const auto attempt = TryLockInstance(InstanceLockFolder(), "NoSuchNamespace\\" + UniqueName());
  EXPECT_FALSE(attempt.lock);
  EXPECT_FALSE(attempt.heldElsewhere);
  EXPECT_NE(attempt.failure, "");
}

// Looking ports up never opens one, so whatever a number stands for, the
// probe and the listing agree; a number with nothing behind it gives nothing.
TEST(Win32Ports, ProbeAndListingAgreeAndAnUnknownPortCannotBeOpened) {
  auto ports = makeSystemPortProvider();
  for (int n = 1; n <= 32; ++n) {
    EXPECT_EQ(ports->probe(n), !ports->deviceName(n).empty()) << "COM" << n;
    if (!ports->probe(n)) {
      const OpenResult opened = ports->open(n);
      EXPECT_EQ(opened.port, nullptr) << "COM" << n;
      EXPECT_EQ(opened.failure, OpenFailure::Gone) << "COM" << n;
      EXPECT_NE(opened.systemError, "") << "COM" << n;
    }
  }
}

TEST(Win32Priority, RaisedForAFrameAndRestoredAfter) {
  Priority& priority = systemPriority();
  const DWORD classBefore = ::GetPriorityClass(::GetCurrentProcess());
  const int threadBefore = ::GetThreadPriority(::GetCurrentThread());
  const Priority::Saved saved = priority.current();

  priority.raiseToRealtime();
  EXPECT_EQ(::GetThreadPriority(::GetCurrentThread()), THREAD_PRIORITY_TIME_CRITICAL);
  priority.restore(saved);

  EXPECT_EQ(::GetPriorityClass(::GetCurrentProcess()), classBefore);
  EXPECT_EQ(::GetThreadPriority(::GetCurrentThread()), threadBefore);
}

TEST(Win32Clock, TicksAreMilliseconds) {
  Clock& clock = systemClock();
  const std::uint32_t start = clock.tickCount();
  clock.sleep(60);
  const std::uint32_t waited = elapsedSince(start, clock.tickCount());
  EXPECT_GE(waited, 45u);  // a tick count of the coarse system timer may lag by one step
  EXPECT_LT(waited, 1000u);
}

}  // namespace
}  // namespace vortaboot::platform
