// The link over a real pseudo-terminal, through the termios layer, with a
// small responder on the other side that behaves like an RS-485 device.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "link/boot_commands.h"
#include "link/link_error.h"
#include "link/qv_rs232.h"
#include "platform/posix/posix_serial_port.h"
#include "recording_ui.h"

namespace vortaboot {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Owns a pseudo-terminal pair and a thread that reads the master side. The thread splits the
// incoming bytes into frames whose first byte is their own length and records each frame. When
// answer_ is set, it echoes the frame as a half-duplex line would and then sends one fixed,
// checksummed reply.
class PtyResponder {
 public:
  explicit PtyResponder(bool answer) : answer_(answer) {
    char name[256];
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    slaveName_ = name;
    termios tio{};
    ::tcgetattr(slave_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave_, TCSANOW, &tio);
    // The thread starts last, after the pair is open and the slave is raw, because run reads
    // master_ at once.
    thread_ = std::thread([this] { run(); });
  }
  ~PtyResponder() {
    // run polls with a 10 ms timeout, so it sees stop_ within about that long and join returns.
    stop_ = true;
    thread_.join();
    ::close(master_);
    ::close(slave_);
  }
  const std::string& slaveName() const { return slaveName_; }
  std::vector<Bytes> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void run() {
    Bytes pending;
    while (!stop_) {
      pollfd waiting{master_, POLLIN, 0};
      if (::poll(&waiting, 1, 10) <= 0) continue;
      std::uint8_t chunk[256];
      const ssize_t got = ::read(master_, chunk, sizeof chunk);
      if (got <= 0) continue;
      pending.insert(pending.end(), chunk, chunk + got);
      // pending[0] counts the whole frame including itself: 06 F4 01 00 01 04 is taken once six
      // bytes are pending. A shorter tail stays in pending for the next chunk.
      while (!pending.empty() && pending.size() >= pending[0]) {
        Bytes frame(pending.begin(), pending.begin() + pending[0]);
        pending.erase(pending.begin(), pending.begin() + pending[0]);
        answer(frame);
      }
    }
  }
  void answer(const Bytes& frame) {
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(frame);
    }
    if (!answer_) return;
    ::write(master_, frame.data(), frame.size());  // the line's echo
    const Bytes reply{0x09, 0xF4, 0x01, 0x00, 0x00, 0x2A, 0x34, 0x12, 0x00};
    Bytes sealed = reply;
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < sealed.size(); ++i) sum += sealed[i];
    // The checksum makes all nine bytes sum to 0 mod 256. Here 9+244+1+42+52+18 = 366, 366 % 256 =
    // 110, and 256-110 = 146, so the last byte is 0x92. The outer % 256 turns a remainder of 0
    // into 0 rather than 256.
    sealed.back() = static_cast<std::uint8_t>((256 - sum % 256) % 256);
    ::write(master_, sealed.data(), sealed.size());
  }

  bool answer_;
  int master_ = -1;
  int slave_ = -1;
  std::string slaveName_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Bytes> requests_;
};

struct PtyLink : ::testing::Test {
  void start(bool answer) {
    responder = std::make_unique<PtyResponder>(answer);
    // The folder name carries the process id, and it is emptied first in case an earlier run left
    // it. VORTABOOT_PORTS is set before makeSystemPortProvider is called.
    portsFolder = fs::temp_directory_path() / ("vortaboot-pty-" + std::to_string(::getpid()));
    fs::remove_all(portsFolder);
    fs::create_directories(portsFolder);
    fs::create_symlink(responder->slaveName(), portsFolder / "com1");
    ::setenv("VORTABOOT_PORTS", portsFolder.c_str(), 1);
    ports = platform::makeSystemPortProvider();
    rs = std::make_unique<link::TQV_RS>(
        link::LinkEnvironment{*ports, platform::systemClock(), platform::systemPriority(), ui});
    // Rate, port type and a 100 ms reply timeout are all set before SetPortOpen(true) opens the
    // port.
    rs->SetBaudRate(19200);
    rs->SetPortType(2);
    rs->ReplyTimeout = 100;
    rs->SetPortOpen(true);
  }
  ~PtyLink() override {
    // rs is reset first, so the link closes the port before the folder with the com1 link is
    // removed. The remaining members go afterwards in reverse declaration order.
    rs.reset();
    fs::remove_all(portsFolder);
  }

  std::unique_ptr<PtyResponder> responder;
  fs::path portsFolder;
  std::unique_ptr<platform::PortProvider> ports;
  testing::RecordingUi ui;
  std::unique_ptr<link::TQV_RS> rs;
};

TEST_F(PtyLink, IdentifyCrossesTheLineAndTheReplyIsRead) {
  start(true);
  ASSERT_TRUE(rs->PortHandle) << "the pseudo-terminal opened as COM1";
  EXPECT_EQ(rs->BaudRate, 19200u);
  rs->Command(link::BootAddress, link::Identify);
  EXPECT_EQ(responder->requests(), std::vector<Bytes>{(Bytes{0x06, 0xF4, 0x01, 0x00, 0x01, 0x04})});
  // The reply's sixth byte is 0x2A, and the next two, 34 12, are read low byte first as the word
  // 0x1234.
  EXPECT_EQ(rs->ReadByte(), 0x2A);
  EXPECT_EQ(rs->ReadWord(), 0x1234);
}

TEST_F(PtyLink, PortIsExclusiveWhileOpenAndCanBeOpenedAgainAfterClosing) {
  start(true);
  ASSERT_TRUE(rs->PortHandle);
  EXPECT_TRUE(ports->probe(1)) << "a port in use is still a port";
  const auto second = ports->open(1);
  EXPECT_EQ(second.port, nullptr);
  EXPECT_EQ(second.failure, platform::OpenFailure::Busy);
  for (int i = 0; i < 3; ++i) {
    rs->SetPortOpen(true);  // closes and reopens, as the job's wait does
    ASSERT_TRUE(rs->PortHandle) << "reopen " << i;
  }
  rs->SetPortOpen(false);
  // After SetPortOpen(false), nothing holds the port, so a direct open succeeds.
  EXPECT_NE(ports->open(1).port, nullptr);
}

// Measures CPU time of the calling thread only, in seconds, so the responder's polling thread does
// not count toward it.
double threadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

TEST_F(PtyLink, WaitingForAReplyThatNeverComesLeavesTheProcessorIdle) {
  start(false);
  ASSERT_TRUE(rs->PortHandle);
  const auto wallStart = std::chrono::steady_clock::now();
  const double cpuStart = threadCpuSeconds();
  EXPECT_THROW(rs->Command(link::BootAddress, link::Identify), link::LinkError);
  const double cpu = threadCpuSeconds() - cpuStart;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  EXPECT_GT(wall, 0.6) << "three attempts, each waiting for an echo and a reply";
  // A thread that spun while waiting would use nearly all the wall time; staying under a tenth
  // shows the waits sleep.
  EXPECT_LT(cpu, 0.1 * wall) << "cpu " << cpu << " s over " << wall << " s";
  EXPECT_EQ(responder->requests().size(), 3u);
}

}  // namespace
}  // namespace vortaboot
