/*
 * Simulates the adapter's holding buffer. pass collects line bytes and hands them to the host when
 * the buffer fills, or once a latency tick has passed since the oldest held byte came. nextRelease
 * reports that tick.
 */
#include "sim/adapter_model.h"

namespace vortaboot::sim {

AdapterModel::AdapterModel(AdapterSetting setting, TimePoint origin) : setting_(setting), origin_(origin) {}

Bytes AdapterModel::pass(const Bytes& fromLine, TimePoint now) {
  Bytes toHost;
  for (std::uint8_t byte : fromLine) {
    // Only the first of the bytes now held sets the time; later ones leave it.
    if (held_.empty()) heldSince_ = now;
    held_.push_back(byte);
    if (held_.size() == setting_.bufferSize) {
      toHost.insert(toHost.end(), held_.begin(), held_.end());
      held_.clear();
    }
  }
  // Every byte of one call arrives at the same `now`, so the timer is checked once, after the
  // loop.
  if (!held_.empty() && now >= *nextRelease()) {
    toHost.insert(toHost.end(), held_.begin(), held_.end());
    held_.clear();
  }
  return toHost;
}

std::optional<AdapterModel::TimePoint> AdapterModel::nextRelease() const {
  if (held_.empty()) return std::nullopt;
  return firstTickAfter(heldSince_);
}

AdapterModel::TimePoint AdapterModel::firstTickAfter(TimePoint moment) const {
  // Division truncates; with origin 0 and a 16 ms latency, a moment of 16 or 20 ms both give 32
  // ms.
  const auto ticks = (moment - origin_) / setting_.latency;
  return origin_ + (ticks + 1) * setting_.latency;
}

}  // namespace vortaboot::sim
