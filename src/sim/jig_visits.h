#pragma once
// A device on a production jig: once served (any command besides Identify),
// it is taken off when next polled, leaving the line silent for a while, and
// then the next device is put on. Without an away time the device stays
// in its boot loader for ever, as one left on the jig does.

#include <chrono>
#include <cstdint>
#include <optional>

namespace vortaboot::sim {

class JigVisits {
 public:
  using Clock = std::chrono::steady_clock;

  explicit JigVisits(std::optional<Clock::duration> away) : away_(away) {}

  // Whether a request with command `code` arriving `now` reaches a device.
  bool deviceTakes(std::uint8_t code, Clock::time_point now);

 private:
  std::optional<Clock::duration> away_;
  bool served_ = false;
  std::optional<Clock::time_point> backAt_;
};

}  // namespace vortaboot::sim
