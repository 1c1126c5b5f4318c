#include "platform/posix/posix_serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/low_latency.h"
#include "platform/posix/port_map.h"
#include "platform/posix/stop_signal_pipe.h"
#include "platform/posix/sysfs_adapter.h"
#include "platform/posix/termios_settings.h"
#include "platform/stop_signals.h"
#include "platform/wire_time.h"

namespace vortaboot::platform {
namespace {

// A line that takes nothing for this long, beyond the frame's own time on
// the wire, is gone.
constexpr std::uint32_t kWriteBoundMs = 500;

int openFlags() { return O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC; }

// An advisory lock keeps out programs that honour it, TIOCEXCL the rest
// (except the superuser, who is only kept out by the lock).
bool lockExclusively(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

void makeRaw(int fd) {
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return;
  MakeRaw(tio);
  ::tcsetattr(fd, TCSANOW, &tio);
}

// The adapter's latency timer as its driver shows it in the device tree;
// a pseudo-terminal has none there.
std::optional<std::uint32_t> latencyTimerOf(const std::filesystem::path& device) {
  std::error_code error;
  const std::filesystem::path node = std::filesystem::canonical(device, error);
  if (error || node.parent_path().filename() == "pts") return std::nullopt;
  return LatencyTimerOfTty(portLocationsFromEnvironment().sysTtyFolder, node.filename().string());
}

OpenResult failedOpen(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return {nullptr, OpenFailure::Gone, std::strerror(error)};
    case EACCES:
    case EPERM:
      return {nullptr, OpenFailure::PermissionDenied, std::strerror(error)};
    case EBUSY:        // another program set the terminal exclusive
    case EWOULDBLOCK:  // another program holds the lock
      return {nullptr, OpenFailure::Busy, std::strerror(error)};
    default:
      return {nullptr, OpenFailure::Other, std::strerror(error)};
  }
}

// Milliseconds poll should wait for `deadline`: to the end of its
// millisecond, so the clock reads past it on waking; 0 once it has passed.
int pollTimeout(std::uint32_t deadline, Clock& clock) {
  const std::int32_t left = millisecondsUntil(deadline, clock.tickCount());
  return left < 0 ? 0 : left + 1;
}

bool readable(const pollfd& watched) { return watched.revents & POLLIN; }
bool broken(const pollfd& watched) { return watched.revents & (POLLHUP | POLLERR | POLLNVAL); }

}  // namespace

OpenResult PosixSerialPort::open(const std::filesystem::path& device, Clock& clock) {
  const int fd = ::open(device.c_str(), openFlags());
  if (fd < 0) return failedOpen(errno);
  // The name may have been pointed elsewhere since it was looked at.
  if (!::isatty(fd)) {
    ::close(fd);
    return {nullptr, OpenFailure::NotATerminal, {}};
  }
  if (!lockExclusively(fd)) {
    const int error = errno;
    ::close(fd);
    return failedOpen(error);
  }
  ::ioctl(fd, TIOCEXCL);
  makeRaw(fd);
  auto port = std::unique_ptr<PosixSerialPort>(new PosixSerialPort(fd, clock));
  // USB adapters otherwise hold received bytes back for their latency
  // timer, which every echo and every reply would wait out.
  TerminalSerialFlags driver(fd);
  port->flagsBeforeLowLatency_ = AskForLowLatency(driver);
  port->latencyTimerMs_ = latencyTimerOf(device);
  return {std::move(port), OpenFailure::None, {}};
}

PosixSerialPort::~PosixSerialPort() {
  // The adapter is left as other programs found it.
  if (flagsBeforeLowLatency_) {
    TerminalSerialFlags driver(fd_);
    PutBackLowLatency(driver, *flagsBeforeLowLatency_);
  }
  // On a pseudo-terminal the exclusive flag outlives the close and would
  // lock us out of our own next open.
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);
}

bool PosixSerialPort::configure(const LineSettings& settings) {
  termios tio{};
  if (::tcgetattr(fd_, &tio) != 0) return false;
  const bool known = ApplyLineSettings(tio, settings);
  if (::tcsetattr(fd_, TCSANOW, &tio) != 0) return false;
  settings_ = settings;
  settings_.baudRate = baudRate();
  return known;
}

std::uint32_t PosixSerialPort::baudRate() {
  termios tio{};
  return ::tcgetattr(fd_, &tio) == 0 ? BaudRateOf(tio) : 0;
}

bool PosixSerialPort::setModemLine(ModemLine line, bool on) {
  int bits = line == ModemLine::DTR ? TIOCM_DTR : TIOCM_RTS;
  return ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

bool PosixSerialPort::purgeReceive() { return ::tcflush(fd_, TCIFLUSH) == 0; }

bool PosixSerialPort::purgeTransmit() { return ::tcflush(fd_, TCOFLUSH) == 0; }

// A stop signal that came before the wait began is seen at once: its byte
// is still in the pipe.
ReadResult PosixSerialPort::read(std::span<std::uint8_t> buffer, std::uint32_t deadline) {
  for (;;) {
    const int timeout = pollTimeout(deadline, clock_);
    pollfd watched[2] = {{fd_, POLLIN, 0}, {StopSignalDescriptor(), POLLIN, 0}};
    const int ready = ::poll(watched, watched[1].fd >= 0 ? 2 : 1, timeout);
    if (ready < 0 && errno != EINTR) return {ReadEnd::Failure, 0};
    if (readable(watched[0])) {
      const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
      if (got > 0) return {ReadEnd::Bytes, static_cast<std::size_t>(got)};
      if (got == 0 || (errno != EAGAIN && errno != EINTR)) return {ReadEnd::Failure, 0};
    }
    if (broken(watched[0])) return {ReadEnd::Failure, 0};
    if (readable(watched[1])) {
      DrainStopSignals();
      return {ReadEnd::Stop, 0};
    }
    if (ready == 0 && timeout == 0) return {ReadEnd::Deadline, 0};
  }
}

// A first stop signal is left for the reads, which hand it to the program
// between frames; a second one abandons the write. Written when the line
// may take more now.
WriteEnd PosixSerialPort::waitUntilWritable(std::uint32_t deadline, bool& watchStops) {
  const int timeout = pollTimeout(deadline, clock_);
  if (timeout == 0) return WriteEnd::Incomplete;
  pollfd watched[2] = {{fd_, POLLOUT, 0}, {watchStops ? StopSignalDescriptor() : -1, POLLIN, 0}};
  const int ready = ::poll(watched, 2, timeout);
  if (ready < 0) return errno == EINTR ? WriteEnd::Written : WriteEnd::Failure;
  if (broken(watched[0])) return WriteEnd::Failure;
  if (readable(watched[1])) {
    if (stopCount() >= 2) return WriteEnd::Incomplete;
    watchStops = false;
  }
  return WriteEnd::Written;
}

// A write the terminal refuses outright (EIO once it hung up) means the
// device is gone; one it only cannot take yet is waited for.
WriteEnd PosixSerialPort::write(std::span<const std::uint8_t> bytes) {
  const std::uint32_t deadline = clock_.tickCount() + kWriteBoundMs + WireTimeMs(bytes.size(), settings_);
  bool watchStops = true;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno != EAGAIN && errno != EINTR) return WriteEnd::Failure;
    if (const WriteEnd waited = waitUntilWritable(deadline, watchStops); waited != WriteEnd::Written) return waited;
  }
  return WriteEnd::Written;
}

}  // namespace vortaboot::platform
