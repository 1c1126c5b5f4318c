// The termios port on a pseudo-terminal pair.

#include "platform/posix/posix_serial_port.h"

#include <signal.h>

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/stop_signals.h"

namespace vortaboot::platform {
namespace {

// Milliseconds from now on the clock the port reads its deadlines on.
std::uint32_t In(std::uint32_t milliseconds) { return systemClock().tickCount() + milliseconds; }

struct PtyPair : ::testing::Test {
  PtyPair() {
    char name[256];
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    slaveName = name;
    port = PosixSerialPort::open(name).port;
  }
  ~PtyPair() override {
    port.reset();
    if (master >= 0) ::close(master);
    ::close(slave);
  }
  void send(const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Everything that comes until the line has been quiet for 50 ms.
  std::vector<std::uint8_t> readAll(std::size_t room = 64) {
    std::vector<std::uint8_t> got;
    std::vector<std::uint8_t> buffer(room);
    for (;;) {
      const auto result = port->read(buffer, In(50));
      if (result.end != ReadEnd::Bytes) return got;
      got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<long>(result.count));
    }
  }

  int master = -1;
  int slave = -1;
  std::string slaveName;
  std::unique_ptr<SerialPort> port;
};

TEST_F(PtyPair, PurgeDropsBytesThatArrivedBeforeIt) {
  ASSERT_TRUE(port);
  send({1, 2, 3, 4, 5});
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  port->purgeReceive();
  send({9});
  EXPECT_EQ(readAll(), std::vector<std::uint8_t>{9});
}

TEST_F(PtyPair, BytesArriveWholeAndInOrderAndNeverBeyondTheRoomGiven) {
  ASSERT_TRUE(port);
  std::vector<std::uint8_t> frame(38);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 3);
  std::thread writer([&] {
    for (std::uint8_t b : frame) {
      ::write(master, &b, 1);
      std::this_thread::sleep_for(std::chrono::microseconds(573));  // 19200 baud, 11 bits
    }
  });
  std::vector<std::uint8_t> got;
  std::uint8_t buffer[5];
  for (;;) {
    const auto result = port->read(buffer, In(100));
    if (result.end != ReadEnd::Bytes) break;
    ASSERT_LE(result.count, sizeof buffer);
    got.insert(got.end(), buffer, buffer + result.count);
  }
  writer.join();
  EXPECT_EQ(got, frame);
}

// The wait lasts until the clock reads past the deadline, and no longer
// than it takes to notice.
TEST_F(PtyPair, QuietLineEndsTheWaitJustPastTheDeadline) {
  ASSERT_TRUE(port);
  std::uint8_t byte = 0;
  for (std::uint32_t wait : {0u, 1u, 30u}) {
    const std::uint32_t deadline = In(wait);
    const auto result = port->read(std::span(&byte, 1), deadline);
    const std::uint32_t now = systemClock().tickCount();
    EXPECT_EQ(result.end, ReadEnd::Deadline) << wait;
    EXPECT_GT(millisecondsUntil(now, deadline), 0) << wait << " ms: returned before the deadline";
    EXPECT_LT(millisecondsUntil(now, deadline), 500) << wait << " ms";
  }
}

TEST_F(PtyPair, ByteThatArrivesDuringTheWaitEndsItAtOnce) {
  ASSERT_TRUE(port);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    send({0x42});
  });
  std::uint8_t byte = 0;
  const std::uint32_t deadline = In(5000);
  const auto result = port->read(std::span(&byte, 1), deadline);
  writer.join();
  EXPECT_EQ(result.end, ReadEnd::Bytes);
  EXPECT_EQ(byte, 0x42);
  EXPECT_GT(millisecondsUntil(deadline, systemClock().tickCount()), 4000);
}

// A stop signal wakes the wait it arrives in, and one that came before the
// wait began is not lost; once seen, the next wait sleeps again.
TEST_F(PtyPair, StopSignalEndsTheWaitOnceAndIsNotLost) {
  ASSERT_TRUE(port);
  catchStopSignals();
  std::uint8_t byte = 0;
  std::thread signaller([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ::kill(::getpid(), SIGTERM);
  });
  EXPECT_EQ(port->read(std::span(&byte, 1), In(5000)).end, ReadEnd::Stop);
  signaller.join();
  EXPECT_EQ(port->read(std::span(&byte, 1), In(20)).end, ReadEnd::Deadline);

  ::kill(::getpid(), SIGTERM);  // between two waits
  EXPECT_EQ(port->read(std::span(&byte, 1), In(5000)).end, ReadEnd::Stop);
  EXPECT_EQ(stopCount(), 2);
}

// A pulled cable: the read and the write both say so at once, the write
// never waiting for its bound as it would for a line that is only full.
TEST_F(PtyPair, LineThatHungUpFailsReadAndWriteAtOnce) {
  ASSERT_TRUE(port);
  ::close(master);
  master = -1;
  std::uint8_t byte = 0;
  const std::uint32_t deadline = In(5000);
  EXPECT_EQ(port->read(std::span(&byte, 1), deadline).end, ReadEnd::Failure);
  EXPECT_GT(millisecondsUntil(deadline, systemClock().tickCount()), 4000);
  const std::vector<std::uint8_t> frame(8, 0x55);
  EXPECT_EQ(port->write(frame), WriteEnd::Failure);
}

// The other side takes nothing: once the terminal's queue is full, the
// write gives up within its bound and says so.
TEST_F(PtyPair, WriteToALineThatTakesNothingFailsWithinItsBound) {
  ASSERT_TRUE(port);
  ASSERT_TRUE(port->configure({19200, 8, Parity::None, 2}));
  const std::vector<std::uint8_t> frame(256, 0x55);
  WriteEnd written = WriteEnd::Written;
  std::uint32_t started = 0;
  for (int i = 0; i < 100000 && written == WriteEnd::Written; ++i) {
    started = systemClock().tickCount();
    written = port->write(frame);
  }
  const std::uint32_t took = systemClock().tickCount() - started;
  EXPECT_EQ(written, WriteEnd::Incomplete) << "a full queue is no unplugged device";
  EXPECT_GE(took, 500u);
  EXPECT_LT(took, 3000u);
}

TEST_F(PtyPair, RateAndStopBitsAreReadBackAsSet) {
  ASSERT_TRUE(port);
  for (auto [rate, stopBits] : {std::pair<std::uint32_t, std::uint8_t>{19200, 2}, {115200, 1}}) {
    ASSERT_TRUE(port->configure({rate, 8, Parity::None, stopBits}));
    EXPECT_EQ(port->baudRate(), rate);
    termios tio{};
    ASSERT_EQ(::tcgetattr(slave, &tio), 0);
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, stopBits == 2) << rate;
  }
  EXPECT_FALSE(port->configure({12345, 8, Parity::None, 2})) << "a speed termios has no code for";
  EXPECT_EQ(port->baudRate(), 115200u) << "the speed in force stays";
}

// Flow control another program left on the port would stall every write
// (a CTS that never comes) or drop bytes as XON/XOFF: it is off after open.
TEST_F(PtyPair, FlowControlLeftByAnotherProgramIsTurnedOff) {
  port.reset();
  termios tio{};
  ASSERT_EQ(::tcgetattr(slave, &tio), 0);
  tio.c_cflag |= CRTSCTS;
  tio.c_iflag |= IXON | IXOFF | IXANY;
  ASSERT_EQ(::tcsetattr(slave, TCSANOW, &tio), 0);
  ASSERT_EQ(::tcgetattr(slave, &tio), 0);
  ASSERT_TRUE(tio.c_cflag & CRTSCTS) << "the terminal keeps the setting, so the test can see it cleared";

  port = PosixSerialPort::open(slaveName).port;
  ASSERT_TRUE(port);
  ASSERT_EQ(::tcgetattr(slave, &tio), 0);
  EXPECT_FALSE(tio.c_cflag & CRTSCTS);
  EXPECT_FALSE(tio.c_iflag & IXON);
  EXPECT_FALSE(tio.c_iflag & IXOFF);
  EXPECT_FALSE(tio.c_iflag & IXANY);
}

// A user outside the group that owns the port: refused for want of
// permission, also when the port could be opened for reading alone. Run as
// a child that gives up the superuser's rights, who would not be refused.
TEST_F(PtyPair, PortTheUserMayNotWriteIsRefusedForPermission) {
  port.reset();
  const bool superuser = ::geteuid() == 0;
  for (const mode_t mode : {superuser ? mode_t{0600} : mode_t{0000}, superuser ? mode_t{0604} : mode_t{0400}}) {
    ASSERT_EQ(::chmod(slaveName.c_str(), mode), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      if (superuser && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
      const auto opened = PosixSerialPort::open(slaveName);
      ::_exit(!opened.port && opened.failure == OpenFailure::PermissionDenied ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "mode " << std::oct << mode;
  }
}

TEST_F(PtyPair, ASecondOpenIsRefusedAsBusy) {
  ASSERT_TRUE(port);
  const auto second = PosixSerialPort::open(slaveName);
  EXPECT_EQ(second.port, nullptr);
  EXPECT_EQ(second.failure, OpenFailure::Busy);
}

}  // namespace
}  // namespace vortaboot::platform
