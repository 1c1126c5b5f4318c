/*
 * Reads and writes a driver's serial flags through TIOCGSERIAL and TIOCSSERIAL on Linux. Elsewhere
 * there is no record, and the flag is zero. AskForLowLatency returns the old flags only when it
 * changed them, and PutBackLowLatency restores just that one bit.
 */
#include "platform/posix/low_latency.h"

#include <sys/ioctl.h>

#ifdef __linux__
#include <linux/serial.h>
#endif

namespace vortaboot::platform {

#ifdef __linux__
const int kLowLatencyFlag = ASYNC_LOW_LATENCY;

std::optional<int> TerminalSerialFlags::read() {
  serial_struct serial{};
  if (::ioctl(fd_, TIOCGSERIAL, &serial) != 0) return std::nullopt;
  return serial.flags;
}

bool TerminalSerialFlags::write(int flags) {
  serial_struct serial{};
  // The whole record is read first so that the write changes only the flags.
  if (::ioctl(fd_, TIOCGSERIAL, &serial) != 0) return false;
  serial.flags = flags;
  return ::ioctl(fd_, TIOCSSERIAL, &serial) == 0;
}
#else
// Other systems have no such request.
const int kLowLatencyFlag = 0;
std::optional<int> TerminalSerialFlags::read() { return std::nullopt; }
bool TerminalSerialFlags::write(int) { return false; }
#endif

std::optional<int> AskForLowLatency(SerialFlags& driver) {
  const std::optional<int> before = driver.read();
  // A zero flag means this system has no such request, so no write is tried.
  if (!before || kLowLatencyFlag == 0 || (*before & kLowLatencyFlag)) return std::nullopt;
  if (!driver.write(*before | kLowLatencyFlag)) return std::nullopt;
  return before;
}

void PutBackLowLatency(SerialFlags& driver, int before) {
  const std::optional<int> now = driver.read();
  if (!now) return;
  // Only the low-latency bit is taken from before. If another flag changed since, it stays, and no
  // write is made when nothing differs.
  const int restored = (*now & ~kLowLatencyFlag) | (before & kLowLatencyFlag);
  if (restored != *now) driver.write(restored);
}

}  // namespace vortaboot::platform
