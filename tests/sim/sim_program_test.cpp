// The vortaboot-sim executable over its pseudo-terminal, reached the way the
// program reaches a device: through the ports folder and the real link.

#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "link/boot_commands.h"
#include "link/link_error.h"
#include "link/qv_rs232.h"
#include "child_process.h"
#include "recording_ui.h"
#include "sim/default_settings.h"
#include "simulator_process.h"
#include "temp_folder.h"

namespace vortaboot {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using testing::SimulatorProcess;

// Points the ports folder at a temporary directory through VORTABOOT_PORTS, overwriting any value,
// so the simulator started later as a child process inherits it.
struct SimProgram : ::testing::Test {
  SimProgram() { ::setenv("VORTABOOT_PORTS", (folder / "ports").c_str(), 1); }

  // Starts the simulator as COM3 and returns the terminal it stands for.
  std::string start(std::vector<std::string> arguments) {
    // --com 3 goes after the caller's words, so every simulator in these tests stands for COM3.
    arguments.insert(arguments.end(), {"--com", "3"});
    sim.emplace(VORTABOOT_SIM_PATH, arguments);
    // A missing ready line, or one naming another port, fails the test and yields an empty
    // terminal, which the callers' ASSERT_FALSE then stops on.
    if (!sim->ready() || sim->ready()->com != 3) {
      ADD_FAILURE() << "no ready line for COM3: " << sim->output() << sim->errors();
      return "";
    }
    return sim->ready()->terminal;
  }

  // Builds a real link over the system port provider and clock, with the recording UI collecting
  // its messages. The tests pass port type 2 against an echoing simulator and 1 with --no-echo.
  std::unique_ptr<link::TQV_RS> openLink(std::uint8_t portType) {
    auto rs = std::make_unique<link::TQV_RS>(
        link::LinkEnvironment{*ports, platform::systemClock(), platform::systemPriority(), ui});
    rs->PortNumber = 3;
    rs->SetBaudRate(19200);
    rs->SetPortType(portType);
    rs->ReplyTimeout = 100;
    rs->SetPortOpen(true);
    return rs;
  }

  testing::TempFolder folder;
  std::optional<SimulatorProcess> sim;
  std::unique_ptr<platform::PortProvider> ports = platform::makeSystemPortProvider();
  testing::RecordingUi ui;
};

// Sends ReadBlock with the block number and takes the 32 bytes of the reply.
Bytes readBlock(link::TQV_RS& rs, std::uint16_t block) {
  rs.BeginCommand(link::BootAddress, link::ReadBlock);
  rs.AddWord(block);
  rs.Transact();
  Bytes bytes;
  for (int i = 0; i < 32; ++i) bytes.push_back(rs.ReadByte());
  return bytes;
}

// Two transactions: WriteBuffer puts the bytes in the device's buffer at offset 0, then
// StoreBuffer with the same offset and length stores them, so the buffer must be filled before the
// store.
void rewriteBlockZeroHead(link::TQV_RS& rs, const Bytes& head) {
  rs.BeginCommand(link::BootAddress, link::WriteBuffer);
  rs.AddWord(0);
  rs.AddWord(static_cast<std::uint16_t>(head.size()));
  for (std::uint8_t byte : head) rs.AddByte(byte);
  rs.Transact();
  rs.BeginCommand(link::BootAddress, link::StoreBuffer);
  rs.AddWord(0);
  rs.AddWord(static_cast<std::uint16_t>(head.size()));
  rs.Transact();
}

TEST_F(SimProgram, AnswersOverItsTerminalWithEchoAndSavesTheSettingsWhenStopped) {
  const fs::path settingsFile = folder / "settings.bin";
  const std::string terminal = start({"--settings", settingsFile, "--log", folder / "line.log"});
  ASSERT_FALSE(terminal.empty());
  // The ports folder holds com3 as a symbolic link to the pseudo-terminal named in the ready line.
  EXPECT_EQ(fs::read_symlink(folder / "ports" / "com3"), terminal);

  auto rs = openLink(2);
  ASSERT_TRUE(rs->PortHandle);
  rs->Command(link::BootAddress, link::Identify);
  EXPECT_EQ(rs->ReadByte(), 0x2A);
  EXPECT_EQ(rs->ReadWord(), 0x0104);
  rs->ReplyTimeout = 500;
  EXPECT_EQ(readBlock(*rs, 1), *sim::defaultSettings().block(1));

  // Reopening an open port three times in a row must leave a working handle behind.
  for (int reopen = 0; reopen < 3; ++reopen) rs->SetPortOpen(true);  // as the job's wait does
  ASSERT_TRUE(rs->PortHandle) << "the line survives the port being closed and reopened";
  const Bytes head{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0x00, 0x55, 0xFF, 0xAA};
  rewriteBlockZeroHead(*rs, head);
  // The link is closed before the simulator is stopped, so it is not holding the terminal when the
  // simulator exits.
  rs.reset();

  EXPECT_EQ(sim->stop(), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "ports" / "com3"))) << "the port is gone with it";
  const std::string saved = testing::ReadFileText(settingsFile);
  // The saved file is the 4096 default bytes with the first 20 replaced by the head written above.
  ASSERT_EQ(saved.size(), 4096u);
  const auto defaults = sim::defaultSettings().bytes;
  std::string expected(defaults.begin(), defaults.end());
  std::copy(head.begin(), head.end(), expected.begin());
  EXPECT_EQ(saved, expected);
  const std::string log = testing::ReadFileText(folder / "line.log");
  // The log holds one line for each direction: the request as received, its echo, and the reply
  // sent.
  EXPECT_NE(log.find(" rx 06 F4 01 00 01 04\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" echo 06 F4 01 00 01 04\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" tx 09 F4 01 00 00 2A 04 01 D3\n"), std::string::npos) << log;
}

TEST_F(SimProgram, SettingsSavedByOneRunAreLoadedByTheNext) {
  const fs::path settingsFile = folder / "settings.bin";
  // 4096 bytes make 128 blocks of 32, so block 127 is the file's last 32 bytes, all 0x3C.
  std::string stored(4096, '\x3C');
  testing::WriteFileText(settingsFile, stored);
  ASSERT_FALSE(start({"--settings", settingsFile}).empty());
  auto rs = openLink(2);
  rs->ReplyTimeout = 500;
  EXPECT_EQ(readBlock(*rs, 127), Bytes(32, 0x3C));
}

TEST_F(SimProgram, OptionsShapeTheDeviceOnTheLine) {
  ASSERT_FALSE(start({"--type", "0x33", "--device-version", "0x0505", "--fault", "busy@code=5"}).empty());
  auto rs = openLink(2);
  rs->Command(link::BootAddress, link::Identify);
  EXPECT_EQ(rs->ReadByte(), 0x33);
  EXPECT_EQ(rs->ReadWord(), 0x0505);
  // The test expects the busy fault selected by code 5 to hit ReadBlock while Identify is
  // answered; the link then reports it as a LinkError with the device-busy text.
  try {
    readBlock(*rs, 1);
    ADD_FAILURE() << "ReadBlock succeeded";
  } catch (const link::LinkError& error) {
    EXPECT_STREQ(error.what(), "Устройство занято. Возможно, оно находится в режиме местного управления.");
  }
}

TEST_F(SimProgram, PacedRepliesTakeTheirTimeOnTheWireAndNoEchoMeansNone) {
  // An 11-bit character at 1100 baud takes 10 ms, so the nine reply bytes need about 90 ms; the
  // check allows 88 ms.
  ASSERT_FALSE(start({"--no-echo", "--pace", "1100"}).empty());  // 10 ms a byte
  auto rs = openLink(1);
  const auto before = std::chrono::steady_clock::now();
  rs->Command(link::BootAddress, link::Identify);
  const auto took = std::chrono::steady_clock::now() - before;
  EXPECT_EQ(rs->ReadByte(), 0x2A) << "the reply, not an echo, was read";
  EXPECT_GE(took, 88ms) << "nine reply bytes at 10 ms each";
}

// A pulled cable: the request after those asked for finds the terminal hung
// up and COM3 gone; then it comes back under the same number, on a new
// terminal.
TEST_F(SimProgram, UnpluggedAfterItsRequestsAndPluggedInAgainUnderTheSameNumber) {
  const std::string terminal = start({"--unplug-after", "2", "--replug-after", "1.5", "--log", folder / "line.log"});
  ASSERT_FALSE(terminal.empty());
  auto rs = openLink(2);
  rs->ReplyTimeout = 1000;  // a retry would count as a request of its own
  for (int i = 0; i < 2; ++i) {
    try {
      rs->Command(link::BootAddress, link::Identify);
      EXPECT_EQ(rs->ReadByte(), 0x2A) << "request " << i + 1 << " is answered";
    } catch (const link::LinkError& error) {
      FAIL() << "request " << i + 1 << ": " << error.what() << "\n" << testing::ReadFileText(folder / "line.log");
    }
  }
  // The third request is never answered, so a short timeout makes it fail quickly.
  rs->ReplyTimeout = 100;
  const auto pulled = std::chrono::steady_clock::now();
  EXPECT_THROW(rs->Command(link::BootAddress, link::Identify), link::LinkError) << "the third is never answered";
  // The simulator announces the unplugging on standard output, and the link and terminal are gone
  // by then.
  EXPECT_EQ(sim->readLine(5s), "vortaboot-sim: COM3 отключён");
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "ports" / "com3"))) << "the link is removed";
  const int reopened = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  EXPECT_LT(reopened, 0) << "the terminal is closed";
  if (reopened >= 0) ::close(reopened);

  // A fresh ready line follows once the 1.5 s replug delay has passed; 1400 ms leaves room for
  // timer slack.
  const auto again = testing::ParseReadyLine(sim->readLine(5s).value_or(""));
  EXPECT_GE(std::chrono::steady_clock::now() - pulled, 1400ms) << "back after --replug-after";
  ASSERT_TRUE(again && again->com == 3) << sim->output();
  EXPECT_EQ(fs::read_symlink(folder / "ports" / "com3"), again->terminal);
  // A new link resolves com3 again and so reaches the new terminal.
  rs = openLink(2);
  ASSERT_TRUE(rs->PortHandle) << "opened again";
  try {
    rs->Command(link::BootAddress, link::Identify);
    EXPECT_EQ(rs->ReadByte(), 0x2A) << "the device answers on its new terminal";
  } catch (const link::LinkError& error) {
    ADD_FAILURE() << "after plugging in again: " << error.what();
  }
  rs.reset();
  EXPECT_EQ(sim->stop(), 0);
}

// Echo and reply reach the host only at the adapter's timer ticks, so
// each of several commands in a row waits out about one tick.
TEST_F(SimProgram, AnAdapterHoldsWhatTheDeviceSendsUntilItsTimer) {
  // With a 100 ms adapter timer, the last two of three commands each wait about a tick; 190 ms is
  // two ticks less some slack.
  ASSERT_FALSE(start({"--adapter-latency", "100"}).empty());
  auto rs = openLink(2);
  rs->ReplyTimeout = 500;
  const auto before = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) {
    rs->Command(link::BootAddress, link::Identify);
    EXPECT_EQ(rs->ReadByte(), 0x2A);
  }
  EXPECT_GE(std::chrono::steady_clock::now() - before, 190ms) << "three commands, the last two a whole tick each";
}

// A second simulator on a number in use would take the first one's port
// over and remove its link on exit.
TEST_F(SimProgram, SecondSimulatorOnTheSameNumberIsRefused) {
  const std::string terminal = start({});
  ASSERT_FALSE(terminal.empty());
  // The second instance must exit with status 1 and name the running simulator on standard error,
  // while the first instance's link and answers stay intact.
  const auto second = testing::RunToEnd(VORTABOOT_SIM_PATH, {"--com", "3"}, {}, 5s);
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.errors.find("другого работающего симулятора"), std::string::npos) << second.errors;
  EXPECT_EQ(fs::read_symlink(folder / "ports" / "com3"), terminal);
  auto rs = openLink(2);
  EXPECT_NO_THROW(rs->Command(link::BootAddress, link::Identify));
}

// Tells whether the terminal is locked exclusively: a non-privileged open that fails with EBUSY
// means the flag is set; otherwise TIOCGEXCL reads it. Any other open failure counts as not
// exclusive.
bool TerminalExclusive(const std::string& terminal) {
  const int fd = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == EBUSY;  // refused: exclusive still
  int exclusive = 0;
  ::ioctl(fd, TIOCGEXCL, &exclusive);
  ::close(fd);
  return exclusive != 0;
}

// A client killed while it held the port leaves the terminal exclusive,
// and everyone but the superuser locked out, unless the simulator clears it.
TEST_F(SimProgram, ExclusiveFlagOfAClientThatDiedIsCleared) {
  const std::string terminal = start({});
  ASSERT_FALSE(terminal.empty());
  // The child opens COM3 and leaves with _exit, which skips destructors, so the port's own closing
  // code never runs and the exclusive flag is left as set.
  const pid_t client = ::fork();
  if (client == 0) {
    auto opened = ports->open(3);
    ::_exit(opened.port && TerminalExclusive(terminal) ? 0 : 1);  // dies holding it
  }
  int status = 0;
  ASSERT_EQ(::waitpid(client, &status, 0), client);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the client held the port exclusively";
  bool exclusive = true;
  // Gives the simulator up to 100 polls of 10 ms, about one second, to clear the flag.
  for (int i = 0; i < 100 && exclusive; ++i) {
    std::this_thread::sleep_for(10ms);
    exclusive = TerminalExclusive(terminal);
  }
  EXPECT_FALSE(exclusive);
  EXPECT_NE(ports->open(3).port, nullptr);
}

}  // namespace
}  // namespace vortaboot
