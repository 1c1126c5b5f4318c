#include "link/port_wait.h"

#include <algorithm>
#include <limits>

#include "platform/stop_signals.h"

namespace vortaboot::link {

using platform::millisecondsUntil;
using platform::ReadEnd;

PortWait::PortWait(platform::Clock& clock, platform::LinkUi& ui)
    : clock_(clock), ui_(ui), lastPump_(clock.tickCount()), stopsSeen_(platform::stopCount()) {}

// The deadline, or the window's next turn if that comes first. A port wait
// ends once the clock reads past the moment it is given, hence the 1.
std::uint32_t PortWait::nextWake(std::uint32_t deadline) const {
  if (!ui_.needsMessagePump()) return deadline;
  const std::uint32_t pump = lastPump_ + kPumpIntervalMs - 1;
  return millisecondsUntil(pump, deadline) < 0 ? pump : deadline;
}

std::uint32_t PortWait::longestSleepMs() const {
  return ui_.needsMessagePump() ? kPumpIntervalMs : std::numeric_limits<std::uint32_t>::max();
}

// Without a port to wait in (closed) the time passes in slices, so a stop
// signal is still acted on soon.
void PortWait::idleUntil(std::uint32_t moment) {
  const std::int32_t left = millisecondsUntil(moment, clock_.tickCount());
  if (left < 0) return;
  clock_.sleep(std::min<std::uint32_t>(static_cast<std::uint32_t>(left) + 1, kPumpIntervalMs));
}

void PortWait::handOver(bool stopArrived) {
  const int stops = platform::stopCount();
  stopArrived = stopArrived || stops != stopsSeen_;
  stopsSeen_ = stops;
  const bool pumpDue =
      ui_.needsMessagePump() && millisecondsUntil(lastPump_ + kPumpIntervalMs, clock_.tickCount()) <= 0;
  if (!stopArrived && !pumpDue) return;
  lastPump_ = clock_.tickCount();
  ui_.processMessages();
}

platform::ReadResult PortWait::read(platform::SerialPort* port, std::span<std::uint8_t> buffer,
                                    std::uint32_t deadline) {
  for (;;) {
    const std::uint32_t wake = nextWake(deadline);
    platform::ReadResult result{ReadEnd::Deadline, 0};
    if (port) {
      result = port->read(buffer, wake);
    } else {
      idleUntil(wake);
    }
    if (result.end == ReadEnd::Failure) return result;
    handOver(result.end == ReadEnd::Stop);
    if (result.count > 0) return {ReadEnd::Bytes, result.count};
    if (millisecondsUntil(deadline, clock_.tickCount()) < 0) return {ReadEnd::Deadline, 0};
  }
}

}  // namespace vortaboot::link
