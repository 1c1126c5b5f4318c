/*
 * Prints the journal's last records, either as a JSON array or as a table aligned by display
 * width. PrintJournal reads at most line.last records and returns a failure status when an
 * existing journal cannot be read. It warns, without failing, about skipped lines and about a
 * journal too large to read whole. Every table cell, and the journal's path, goes through
 * PrintableText before it reaches the terminal.
 */
#include "cli/journal_command.h"

#include <cstdio>

#include "cli/exit_codes.h"
#include "cli/progress_line.h"
#include "operations/escaped_text.h"
#include "operations/file_problem_text.h"
#include "operations/journal.h"
#include "platform/utf8_path.h"

namespace vortaboot::cli {
namespace {

using Row = std::vector<std::string>;

std::string deviceText(const operations::JobRecord& record) {
  // A device is shown only when both its type and its version were recorded.
  if (!record.deviceType || !record.deviceVersion) return "-";
  char text[48];
  std::snprintf(text, sizeof text, "0x%02X 0x%04X", *record.deviceType, *record.deviceVersion);
  return text;
}

Row rowOf(const operations::JobRecord& r) {
  char duration[32];
  std::snprintf(duration, sizeof duration, "%.1f с", r.durationSeconds);
  const std::string port = r.comNumber ? "COM" + std::to_string(*r.comNumber) : "-";
  // A missing port or a zero total shows as "-"; done 5 of total 12 reads "5/12".
  const std::string done = r.total > 0 ? std::to_string(r.done) + "/" + std::to_string(r.total) : "-";
  const std::string result =
      operations::OutcomeWord(r) + (r.exitStatus ? " (" + std::to_string(*r.exitStatus) + ")" : "");
  // Only the first 12 hex digits of the SHA-256 follow the file name.
  const std::string file = r.fileName.empty() ? "-" : r.fileName + " " + r.fileSha256.substr(0, 12);
  Row row{r.time, r.job, port, deviceText(r), done, duration, result, file};
  // Whatever the journal holds, none of it may steer the terminal.
  for (auto& cell : row) cell = operations::PrintableText(cell);
  return row;
}

void printTable(const std::vector<Row>& rows, std::ostream& out) {
  // Requires at least one row; the first row is the header, and its column count is taken for
  // every row.
  std::vector<std::size_t> widths(rows.front().size());
  for (const auto& row : rows) {
    // Widths are counted in display columns, not bytes, so Cyrillic headings and cells line up.
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], DisplayWidth(row[i]));
  }
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      // Each cell but the last is padded to its column's width plus two spaces; the last cell is
      // not padded, so no line ends in spaces.
      if (i + 1 < row.size()) line += std::string(widths[i] - DisplayWidth(row[i]) + 2, ' ');
    }
    out << line << '\n';
  }
}

}  // namespace

int PrintJournal(const CommandLine& line, const std::filesystem::path& journal, std::ostream& out, std::ostream& err) {
  const auto contents = operations::ReadJournal(journal, line.last);
  const std::string where = operations::PrintableText(platform::Utf8Of(journal));
  // A journal that was not found is not failed on; with no records it is reported as empty.
  if (contents.found && contents.error) {
    err << "Журнал " << where << " не прочитан: " << operations::FileProblemText(contents.error) << ".\n";
    return kJobFailed;
  }
  if (contents.unreadableLines > 0) {
    err << "Предупреждение: в журнале " << where << " пропущено нечитаемых строк: " << contents.unreadableLines
        << ".\n";
  }
  // Warned only when fewer records came back than were asked for, since otherwise the end that was
  // read already held all of them.
  if (contents.cut && contents.records.size() < line.last) {
    err << "Предупреждение: журнал " << where << " больше " << operations::kJournalReadLimit / (1024 * 1024)
        << " МиБ; прочитан только его конец.\n";
  }
  if (line.json) {
    nlohmann::json records = nlohmann::json::array();
    for (const auto& record : contents.records) records.push_back(operations::ToJson(record));
    // The replace handler substitutes invalid UTF-8 in the records instead of letting dump throw.
    out << records.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    return kSuccess;
  }
  if (contents.records.empty()) {
    // An empty path names no journal, so only a full stop follows.
    out << "Журнал пуст" << (journal.empty() ? "." : ": " + where) << '\n';
    return kSuccess;
  }
  std::vector<Row> rows{{"Время", "Работа", "Порт", "МК", "Сделано", "Длительность", "Итог", "Файл, SHA-256"}};
  for (const auto& record : contents.records) rows.push_back(rowOf(record));
  printTable(rows, out);
  return kSuccess;
}

}  // namespace vortaboot::cli
