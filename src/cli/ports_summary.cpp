/*
 * Builds the table that closes a run on several ports. Each PortOutcome becomes a row of six
 * strings: port, device type and version, result, how far the last step got, time, and files.
 * Column widths are measured in code points by DisplayWidth, and every column but the last is
 * padded. Failures whose message has several lines, or is wider than kWidestResult, are printed
 * again in full under the table, escaped line by line.
 */
#include "cli/ports_summary.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "operations/escaped_text.h"
#include "cli/exit_codes.h"
#include "cli/progress_line.h"
#include "platform/utf8_path.h"

namespace vortaboot::cli {
namespace {

// Width in code points of an error's first line in the result column. resultCut uses the same
// limit, so whatever is cut here is repeated below the table.
constexpr std::size_t kWidestResult = 60;
constexpr std::size_t kColumns = 6;

using Row = std::array<std::string, kColumns>;

std::string deviceText(const std::vector<operations::JobRecord>& records) {
  for (const auto& record : records) {
    // The first record that has both a type and a version is the one shown. For example, type 5
    // with version 0x120 gives "0x05 0x0120".
    if (!record.deviceType || !record.deviceVersion) continue;
    char text[48];
    std::snprintf(text, sizeof text, "0x%02X 0x%04X", *record.deviceType, *record.deviceVersion);
    return text;
  }
  return "-";
}

// How far the last step got: "1/8"; "-" when it did not reach its work.
std::string doneText(const std::vector<operations::JobRecord>& records) {
  // For example, done 1 of total 8 gives "1/8".
  if (records.empty() || records.back().unit.empty()) return "-";
  return std::to_string(records.back().done) + "/" + std::to_string(records.back().total);
}

// Escaped line by line: its line ends are its own.
std::string lastMessage(const PortOutcome& outcome) {
  if (outcome.records.empty()) return "";
  const std::string& message = outcome.records.back().message;
  std::string shown;
  // The condition `start <= size` makes an empty message yield one empty piece and a trailing
  // newline yield a final empty line. When no newline is left, find returns npos and min turns it
  // into the end. "a\nb" is escaped as "a" and "b", joined again by "\n".
  for (std::size_t start = 0; start <= message.size();) {
    const std::size_t end = std::min(message.find('\n', start), message.size());
    shown += (start == 0 ? "" : "\n") + operations::PrintableText(message.substr(start, end - start));
    start = end + 1;
  }
  return shown;
}

// The first line of the message, as wide as a row allows.
std::string resultText(const PortOutcome& outcome) {
  if (outcome.status == kSuccess) return "успех";
  const std::string message = lastMessage(outcome);
  // Only the first line goes in the cell, cut to 60 code points with "…".
  return "ошибка " + std::to_string(outcome.status) + ": " +
         CutToWidth(message.substr(0, message.find('\n')), kWidestResult);
}

bool resultCut(const PortOutcome& outcome) {
  const std::string message = lastMessage(outcome);
  // The check runs on the escaped text, so a line that escaping made wider than the limit also
  // counts as cut.
  return outcome.status != kSuccess &&
         (message.find('\n') != std::string::npos || DisplayWidth(message) > kWidestResult);
}

std::string filesText(const std::vector<std::filesystem::path>& files) {
  std::string text;
  for (const auto& file : files) text += (text.empty() ? "" : ", ") + operations::PrintableText(platform::Utf8Of(file));
  return text;
}

std::string padded(const std::string& text, std::size_t width) {
  const std::size_t shown = DisplayWidth(text);
  // Text already wider than the column gets no padding, never a negative count.
  return text + std::string(shown < width ? width - shown : 0, ' ');
}

}  // namespace

std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f с", seconds);
  std::string shown = text;
  // The decimal point printf writes becomes a comma, so 1.46 prints as "1,5 с".
  std::replace(shown.begin(), shown.end(), '.', ',');
  return shown;
}

void PrintPortsSummary(const std::vector<PortOutcome>& outcomes, std::ostream& out) {
  // The header row is measured with the data, so each column is at least as wide as its heading.
  std::vector<Row> rows{{"Порт", "МК (тип, версия)", "Результат", "Сделано", "Время", "Файл"}};
  for (const auto& outcome : outcomes) {
    rows.push_back({"COM" + std::to_string(outcome.port), deviceText(outcome.records), resultText(outcome),
                    doneText(outcome.records), SecondsText(outcome.seconds), filesText(outcome.files)});
  }
  std::array<std::size_t, kColumns> widths{};
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < kColumns; ++i) widths[i] = std::max(widths[i], DisplayWidth(row[i]));
  }
  for (const auto& row : rows) {
    std::string line;
    // The last column is not padded, so lines end without trailing spaces.
    for (std::size_t i = 0; i + 1 < kColumns; ++i) line += padded(row[i], widths[i]) + "  ";
    out << line << row.back() << '\n';
  }
  for (const auto& outcome : outcomes) {
    if (resultCut(outcome)) out << "\nCOM" << outcome.port << ": " << lastMessage(outcome) << '\n';
  }
  out << std::flush;
}

}  // namespace vortaboot::cli
