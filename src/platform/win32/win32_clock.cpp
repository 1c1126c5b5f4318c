#include <windows.h>

#include "platform/clock.h"

namespace vortaboot::platform {
namespace {

// Deadlines read the performance counter: the tick count moves in 10 to
// 16 ms steps, so a 100 ms deadline could pass after 85. Sleeps are as fine
// as the system timer, which the serial port sets to 1 ms while a port is
// open (win32_serial_port.cpp), that is while a job runs.
class PerformanceClock : public Clock {
 public:
  PerformanceClock() { ::QueryPerformanceFrequency(&frequency_); }

  std::uint32_t tickCount() override {
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    const auto whole = now.QuadPart / frequency_.QuadPart;
    const auto part = now.QuadPart % frequency_.QuadPart;
    return static_cast<std::uint32_t>(whole * 1000 + part * 1000 / frequency_.QuadPart);
  }
  void sleep(std::uint32_t milliseconds) override { ::Sleep(milliseconds); }

 private:
  LARGE_INTEGER frequency_{};
};

}  // namespace

Clock& systemClock() {
  static PerformanceClock clock;
  return clock;
}

}  // namespace vortaboot::platform
