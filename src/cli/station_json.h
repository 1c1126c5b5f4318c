#pragma once
// A production station as a stream of JSON objects, one a line, for a test
// system or a manufacturing execution system to follow without reading
// text. Every object has "schema": 1; what it holds is described by
// docs/schemas/station-event.schema.json, which grows only compatibly
// while the number stays.

#include <string>
#include <vector>

#include "cli/station_row.h"

namespace vortaboot::cli {

inline constexpr int kStationEventSchema = 1;

// The event's line, without its line end; empty for progress, which is
// no event of the stream.
std::string EventJson(const SlotRow& row, const SlotEvent& event, const std::string& time);

// The closing object: passed, failed and time per device, for each slot
// and in all.
std::string TotalsJson(const std::vector<SlotRow>& rows, const std::string& time);

}  // namespace vortaboot::cli
