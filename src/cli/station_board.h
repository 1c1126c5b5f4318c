#pragma once
// The rows of a production station, changed by every slot's own thread,
// and what the station prints as they change: a table redrawn in place on a
// terminal, a line per event otherwise, or the JSON event stream.

#include <functional>
#include <mutex>
#include <ostream>
#include <vector>

#include "cli/station_row.h"

namespace vortaboot::cli {

enum class StationView { Table, Lines, Json };

class StationBoard {
 public:
  StationBoard(std::vector<SlotRow> rows, StationView view, int columns, std::ostream& out);

  // Changes row `slot` with `change`, then shows `event`.
  void report(std::size_t slot, const SlotEvent& event, const std::function<void(SlotRow&)>& change = {});

  // A notice for the operator: under the table, which a line on another
  // stream would push out of place, or on `err`.
  void notify(const std::string& text, std::ostream& err);

  // The table as it stands, then the totals; the rows as they ended.
  std::vector<SlotRow> finish();

 private:
  void show(const SlotRow& row, const SlotEvent& event);
  void drawTable();

  std::mutex lock_;
  std::vector<SlotRow> rows_;
  StationView view_;
  int columns_;
  std::ostream& out_;
  bool tableDrawn_ = false;
  std::string notice_;
};

}  // namespace vortaboot::cli
