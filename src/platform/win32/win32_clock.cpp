#include <windows.h>

#include "platform/clock.h"

namespace vortaboot::platform {
namespace {

// Sleeps are as fine as the system timer; the serial port sets it to 1 ms
// while a port is open (win32_serial_port.cpp), that is while a job runs.
class TickClock : public Clock {
 public:
  std::uint32_t tickCount() override { return static_cast<std::uint32_t>(::GetTickCount64()); }
  void sleep(std::uint32_t milliseconds) override { ::Sleep(milliseconds); }
};

}  // namespace

Clock& systemClock() {
  static TickClock clock;
  return clock;
}

}  // namespace vortaboot::platform
