/*
 * Decides for each request whether a device is on the jig. Once a device has been served, the next
 * Identify goes unanswered and starts the away time. When that time has passed, a fresh unserved
 * device answers.
 */
#include "sim/jig_visits.h"

#include "protocol/boot_protocol.h"

namespace vortaboot::sim {

bool JigVisits::deviceTakes(std::uint8_t code, Clock::time_point now) {
  if (!away_) return true;
  if (backAt_) {
    if (now < *backAt_) return false;
    backAt_.reset();  // the next device is on
    served_ = false;
  }
  if (code != static_cast<std::uint8_t>(protocol::BootCommand::Identify)) {
    served_ = true;
    return true;
  }
  if (!served_) return true;
  // For example, with a served device, an away time of 2 s and an Identify at t = 10 s, nothing
  // answers until t = 12 s.
  backAt_ = now + *away_;
  return false;
}

}  // namespace vortaboot::sim
