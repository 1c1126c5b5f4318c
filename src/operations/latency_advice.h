#pragma once
// Telling the user of an adapter whose latency timer slows every exchange:
// each echo and each reply waits it out before the program sees a byte.

#include <optional>
#include <string>

#include "platform/port_adapter.h"

namespace vortaboot::operations {

// Latency timers above this cost little enough to say nothing.
constexpr int kLatencyWorthTellingMs = 2;

// What to say of COM`comNumber`'s adapter, once a job: how to set its
// latency timer to 1 ms and what the present one costs; nothing when the
// timer is low or not known.
std::optional<std::string> LatencyAdvice(int comNumber, const platform::PortAdapter& adapter);

// How many times longer a load takes with the latency timer at `latencyMs`
// than at 1 ms, with one decimal: "1,6".
std::string LatencySlowdownText(int latencyMs);

}  // namespace vortaboot::operations
