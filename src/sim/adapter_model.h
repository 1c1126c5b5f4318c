#pragma once
// A USB-to-serial chip between the line and the host, as an FTDI chip
// behaves: bytes from the line are held until `bufferSize` of them wait, or
// until the chip's latency timer, which runs freely from `origin`, next
// expires with bytes waiting. The host then gets them all at once.

#include <chrono>
#include <cstddef>
#include <optional>

#include "sim/frame.h"

namespace vortaboot::sim {

struct AdapterSetting {
  static constexpr std::size_t kFtdiBuffer = 62;  // a 64-byte USB packet less two status bytes
  static constexpr std::chrono::milliseconds kFtdiLatency{16};
  std::chrono::milliseconds latency = kFtdiLatency;
  std::size_t bufferSize = kFtdiBuffer;
};

class AdapterModel {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  AdapterModel(AdapterSetting setting, TimePoint origin);

  // Takes the bytes that crossed the line by `now` and returns what goes to
  // the host now: each full buffer, and everything held once a timer tick
  // has come since the oldest held byte arrived.
  Bytes pass(const Bytes& fromLine, TimePoint now);
  // The timer tick that will release what is held; none when nothing is.
  std::optional<TimePoint> nextRelease() const;
  bool empty() const { return held_.empty(); }

 private:
  TimePoint firstTickAfter(TimePoint moment) const;

  AdapterSetting setting_;
  TimePoint origin_;
  Bytes held_;
  TimePoint heldSince_{};
};

}  // namespace vortaboot::sim
