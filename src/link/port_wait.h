#pragma once
// Waiting for a frame's bytes: in the port, which sleeps in the system until
// bytes come, a deadline passes or a stop signal arrives. While a window has
// to stay alive, the wait hands it control at a bounded pace; a stop signal
// is always handed to the user interface, which decides what it means.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/clock.h"
#include "platform/link_ui.h"
#include "platform/serial_port.h"

namespace vortaboot::link {

class PortWait {
 public:
  // Often enough for a window to feel alive, rarely enough to cost nothing.
  static constexpr std::uint32_t kPumpIntervalMs = 16;

  PortWait(platform::Clock& clock, platform::LinkUi& ui);

  // The longest a sleep between reads may last: the window's pace while a
  // window must stay alive, otherwise no limit.
  std::uint32_t longestSleepMs() const;

  // Reads up to buffer.size() bytes from `port` (null while it is closed):
  // at least one (Bytes, with how many), unless the clock passes `deadline`
  // first (Deadline) or the port fails, its device gone (Failure, at once:
  // nothing more can come).
  platform::ReadResult read(platform::SerialPort* port, std::span<std::uint8_t> buffer, std::uint32_t deadline);

 private:
  std::uint32_t nextWake(std::uint32_t deadline) const;
  void idleUntil(std::uint32_t moment);
  void handOver(bool stopArrived);

  platform::Clock& clock_;
  platform::LinkUi& ui_;
  std::uint32_t lastPump_;
  int stopsSeen_;
};

}  // namespace vortaboot::link
