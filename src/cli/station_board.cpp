/*
 * Serializes every slot thread's row changes and output behind one mutex. report applies a change
 * to a row and then shows the event, notify places an operator message, and finish prints the last
 * table or the JSON totals. In Table view each change redraws the whole table in place with
 * terminal escape sequences. In the Lines and Json views each event becomes one flushed line, and
 * an event whose line comes out empty prints nothing.
 */
#include "cli/station_board.h"

#include "cli/station_json.h"
#include "cli/station_text.h"
#include "platform/local_time.h"

namespace vortaboot::cli {

StationBoard::StationBoard(std::vector<SlotRow> rows, StationView view, int columns, std::ostream& out)
    : rows_(std::move(rows)), view_(view), columns_(columns), out_(out) {
  std::lock_guard hold(lock_);
  // Drawn at construction, so the first cursor-up move in drawTable has a heading, rows and a
  // notice line to climb over.
  if (view_ == StationView::Table) drawTable();
}

void StationBoard::report(std::size_t slot, const SlotEvent& event, const std::function<void(SlotRow&)>& change) {
  std::lock_guard hold(lock_);
  // The change runs under the lock before show, so the shown row already holds it; slot must be a
  // valid index into rows_.
  if (change) change(rows_[slot]);
  show(rows_[slot], event);
}

void StationBoard::show(const SlotRow& row, const SlotEvent& event) {
  switch (view_) {
    case StationView::Table:
      drawTable();
      return;
    case StationView::Lines:
      if (const auto line = EventLine(row, event); !line.empty()) out_ << line << '\n' << std::flush;
      return;
    case StationView::Json:
      if (const auto line = EventJson(row, event, platform::LocalTimeIso8601()); !line.empty()) {
        out_ << line << '\n' << std::flush;
      }
      return;
  }
}

// The heading and every row, over the ones drawn before.
void StationBoard::drawTable() {
  std::string text;
  // Moves up over the rows plus the heading and notice lines; e.g. 3 slots move up 5 lines, so the
  // table overwrites itself.
  if (tableDrawn_) text += "\033[" + std::to_string(rows_.size() + 2) + "A";
  text += "\r\033[K" + TableHeading(columns_) + "\n";
  for (const auto& row : rows_) text += "\r\033[K" + TableRow(row, columns_) + "\n";
  // The notice line is always drawn, empty until notify sets it, so the line count stays rows + 2.
  text += "\r\033[K" + notice_ + "\n";
  out_ << text << std::flush;
  tableDrawn_ = true;
}

void StationBoard::notify(const std::string& text, std::ostream& err) {
  std::lock_guard hold(lock_);
  if (view_ != StationView::Table) {
    err << text << '\n' << std::flush;
    return;
  }
  notice_ = text;
  drawTable();
}

std::vector<SlotRow> StationBoard::finish() {
  std::lock_guard hold(lock_);
  if (view_ == StationView::Json) {
    out_ << TotalsJson(rows_, platform::LocalTimeIso8601()) << '\n' << std::flush;
  } else {
    // The table is redrawn once more before the totals are printed beneath it.
    if (view_ == StationView::Table) drawTable();
    out_ << TotalsText(rows_) << std::flush;
  }
  return rows_;
}

}  // namespace vortaboot::cli
