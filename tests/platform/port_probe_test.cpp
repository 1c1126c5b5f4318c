// Looking for ports must not open them: an open raises DTR and RTS, which
// resets boards wired to them, and briefly locks out whoever wants the port.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>

#include "platform/posix/serial_terminals.h"
#include "platform/serial_port.h"
#include "temp_folder.h"

namespace vortaboot::platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileText;
using testing::TempFolder;
using testing::WriteFileText;

struct Pty {
  Pty() {
    char name[256];
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    slaveName = name;
  }
  ~Pty() {
    ::close(master);
    ::close(slave);
  }
  int master = -1;
  int slave = -1;
  std::string slaveName;
};

// Counts the opens of one file from the moment it is made.
class OpenWatch {
 public:
  explicit OpenWatch(const fs::path& file) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0 || ::inotify_add_watch(fd_, file.c_str(), IN_OPEN) < 0) throw std::runtime_error("inotify");
  }
  ~OpenWatch() { ::close(fd_); }
  int opens() {
    alignas(inotify_event) char buffer[4096];
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    int count = 0;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->mask & IN_OPEN) ++count;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    return count;
  }

 private:
  int fd_;
};

// A node for the null device in the test's own folder, where the system
// lets the test make one.
bool MakeNullDevice(const fs::path& node) { return ::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }

struct PortsFolder : ::testing::Test {
  PortsFolder() { ::setenv("VORTABOOT_PORTS", folder.path().c_str(), 1); }
  TempFolder folder;
  std::unique_ptr<PortProvider> ports = makeSystemPortProvider();
};

TEST_F(PortsFolder, ProbeFindsATerminalWithoutOpeningIt) {
  Pty pty;
  fs::create_symlink(pty.slaveName, folder / "com1");
  OpenWatch watch(pty.slaveName);
  EXPECT_TRUE(ports->probe(1));
  EXPECT_EQ(watch.opens(), 0) << "the probe opened the device";
  EXPECT_NE(ports->open(1).port, nullptr);
  EXPECT_EQ(watch.opens(), 1) << "the watch sees an open when there is one";
}

// Before a run on several ports: why each port would not open, told
// without opening it.
TEST_F(PortsFolder, WhyAPortWouldNotOpenIsToldWithoutOpeningIt) {
  Pty pty;
  fs::create_symlink(pty.slaveName, folder / "com1");
  fs::create_symlink(folder / "ttyUSB9", folder / "com2");  // an adapter unplugged
  WriteFileText(folder / "notes.txt", "keep");
  fs::create_symlink(folder / "notes.txt", folder / "com3");
  OpenWatch watch(pty.slaveName);
  EXPECT_EQ(ports->checkWithoutOpening(1), OpenFailure::None);
  EXPECT_EQ(ports->checkWithoutOpening(2), OpenFailure::Gone);
  EXPECT_EQ(ports->checkWithoutOpening(3), OpenFailure::NotATerminal);
  EXPECT_EQ(ports->checkWithoutOpening(4), OpenFailure::Gone) << "not mapped at all";
  EXPECT_EQ(watch.opens(), 0) << "the check opened the device";
}

TEST_F(PortsFolder, ATerminalThisUserMayNotOpenIsToldWithoutOpeningIt) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may open every device: no permission to lack";
  Pty pty;
  fs::create_symlink(pty.slaveName, folder / "com1");
  OpenWatch watch(pty.slaveName);
  ASSERT_EQ(::fchmod(pty.slave, 0), 0);
  EXPECT_EQ(ports->checkWithoutOpening(1), OpenFailure::PermissionDenied);
  EXPECT_EQ(watch.opens(), 0);
}

TEST_F(PortsFolder, WhatIsNoTerminalIsNoPortAndIsNeverWritten) {
  WriteFileText(folder / "notes.txt", "keep");
  fs::create_symlink(folder / "notes.txt", folder / "com1");
  ::mkfifo((folder / "fifo").c_str(), 0600);
  fs::create_symlink(folder / "fifo", folder / "com3");
  fs::create_symlink(folder / "missing", folder / "com4");
  struct Case {
    int com;
    OpenFailure failure;
  };
  std::vector<Case> cases = {
      {1, OpenFailure::NotATerminal}, {3, OpenFailure::NotATerminal}, {4, OpenFailure::Gone}, {5, OpenFailure::Gone}};
  // A device that is no terminal, of the test's own, where one can be made.
  if (MakeNullDevice(folder / "null")) {
    fs::create_symlink(folder / "null", folder / "com2");
    cases.push_back({2, OpenFailure::NotATerminal});
  }
  for (const Case c : cases) {
    EXPECT_FALSE(ports->probe(c.com)) << "COM" << c.com;
    const auto opened = ports->open(c.com);
    EXPECT_EQ(opened.port, nullptr) << "COM" << c.com;
    EXPECT_EQ(opened.failure, c.failure) << "COM" << c.com;
  }
  EXPECT_EQ(ReadFileText(folder / "notes.txt"), "keep");
}

// The kernel's list of terminal drivers decides: serial lines and the far
// ends of pseudo-terminals are ports, the console and the like are not.
// The listing in one look must name the same ports, and the same devices,
// as asking number by number; a port above the bound is left out.
TEST_F(PortsFolder, MappedPortsAgreeWithAskingPortByPort) {
  Pty first;
  Pty second;
  fs::create_symlink(first.slaveName, folder / "com2");
  fs::create_symlink(second.slaveName, folder / "com40");
  fs::create_symlink("/nonexistent/tty", folder / "com7");
  WriteFileText(folder / "notes.txt", "not a port");

  std::vector<std::pair<int, std::string>> oneByOne;
  for (int n = 1; n <= 40; ++n) {
    if (auto device = ports->deviceName(n); !device.empty()) oneByOne.emplace_back(n, device);
  }
  EXPECT_EQ(ports->mappedPorts(40), oneByOne);
  const std::vector<std::pair<int, std::string>> belowForty{{2, first.slaveName}, {7, "/nonexistent/tty"}};
  EXPECT_EQ(ports->mappedPorts(39), belowForty);
}

TEST(SerialTerminals, OnlySerialAndPseudoTerminalDriversCount) {
  Pty pty;
  TempFolder folder;
  const auto list = [&](const std::string& text) {
    WriteFileText(folder / "drivers", text);
    return folder / "drivers";
  };
  const std::string ptySlave = "pty_slave            /dev/pts      136 0-1048575 pty:slave\n";
  EXPECT_TRUE(isSerialTerminal(pty.slaveName, list(ptySlave)));
  EXPECT_FALSE(isSerialTerminal(pty.slaveName, list("pty_slave /dev/pts 136 0-1048575 system\n")));
  EXPECT_FALSE(isSerialTerminal(pty.slaveName, list("serial /dev/ttyS 4 64-111 serial\n")));
  EXPECT_FALSE(isSerialTerminal("/dev/tty", list("/dev/tty /dev/tty 5 0 system:/dev/tty\n" + ptySlave)));
  EXPECT_FALSE(isSerialTerminal(folder / "drivers", list(ptySlave))) << "a regular file";
  EXPECT_TRUE(isSerialTerminal(pty.slaveName)) << "the system's own list";
  if (MakeNullDevice(folder / "null")) {
    EXPECT_FALSE(isSerialTerminal(folder / "null"));
  }
}

}  // namespace
}  // namespace vortaboot::platform
