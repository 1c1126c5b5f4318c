#pragma once
// A production station in words: a line per event when the output is read
// later, a table row per slot on a terminal, and the totals at the end.

#include <string>
#include <vector>

#include "cli/station_row.h"

namespace vortaboot::cli {

// "[COM3] готово: ...", marked with the slot; empty for an event that
// makes no line.
std::string EventLine(const SlotRow& row, const SlotEvent& event);

// The table's heading and a slot's row, never wider than `columns` - 1.
std::string TableHeading(int columns);
std::string TableRow(const SlotRow& row, int columns);

// Passed, failed and the time per device for each slot and in all.
std::string TotalsText(const std::vector<SlotRow>& rows);

}  // namespace vortaboot::cli
