#pragma once
// Millisecond clock and sleep, behind an interface so tests can run on
// virtual time.

#include <cstdint>

namespace vortaboot::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary origin; wraps around at 2^32.
  virtual std::uint32_t tickCount() = 0;
  virtual void sleep(std::uint32_t milliseconds) = 0;
};

// Time that has passed since `start`, correct across a wrap of the counter.
inline std::uint32_t elapsedSince(std::uint32_t start, std::uint32_t now) { return now - start; }

// Milliseconds from `now` until `deadline`, negative once it has passed;
// correct across a wrap while the two are less than 24 days apart.
inline std::int32_t millisecondsUntil(std::uint32_t deadline, std::uint32_t now) {
  return static_cast<std::int32_t>(deadline - now);
}

Clock& systemClock();

}  // namespace vortaboot::platform
