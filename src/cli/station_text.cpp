/*
 * Formats a production station's slots as text: one line per slot event, fixed-width table rows
 * for a terminal, and a totals block. Every table cell goes through column, which cuts or pads
 * text by display width rather than bytes and adds one separating space, so Cyrillic cells still
 * line up. The heading and each row then pass through fitted, which keeps them one column short of
 * the terminal. The totals add up each slot's counts and serving time and show the average time
 * per device served.
 */
#include "cli/station_text.h"

#include <cstdio>

#include "cli/progress_line.h"

namespace vortaboot::cli {
namespace {

// Widths in terminal columns, not bytes; column adds one space after each cell, so a name cell
// takes 11 columns.
constexpr std::size_t kNameWidth = 10;
constexpr std::size_t kStateWidth = 52;
constexpr std::size_t kDeviceWidth = 13;
constexpr std::size_t kCountWidth = 8;

std::string deviceText(const DeviceIdentity& device) {
  char text[32];
  // Type as at least two hex digits and version as at least four, e.g. type 42 and version 260
  // give "0x2A/0x0104".
  std::snprintf(text, sizeof text, "0x%02X/0x%04X", device.type, device.version);
  return text;
}

const char* stateWord(SlotState state) {
  switch (state) {
    case SlotState::Waiting:
      return "ждёт устройство";
    case SlotState::Working:
      return "работает";
    case SlotState::Passed:
      return "готово";
    case SlotState::Failed:
      return "ошибка";
    case SlotState::Removed:
      return "отключён";
    // Any state not listed above is shown as stopped.
    default:
      return "остановлен";
  }
}

// `text` cut or padded to `width` characters as the terminal shows them.
std::string column(const std::string& text, std::size_t width) {
  std::string cut = CutToWidth(text, width);
  const std::size_t shown = DisplayWidth(cut);
  // E.g. "COM3" at width 10: shown is 4, so 6 pad spaces plus the separator make 11 columns; when
  // shown is not below width, no padding is added.
  return cut + std::string(width > shown ? width - shown : 0, ' ') + ' ';
}

std::string fitted(const std::string& line, int columns) {
  // One column short of the terminal: 80 columns give width 79, and 1 or fewer give width 0.
  const std::size_t width = columns > 1 ? static_cast<std::size_t>(columns - 1) : 0;
  // The cut can end in a cell's padding; the loop below drops those trailing spaces.
  std::string cut = CutToWidth(line, width);
  while (!cut.empty() && cut.back() == ' ') cut.pop_back();
  return cut;
}

std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f с", value);
  return text;
}

std::string totalsLine(const std::string& name, int passed, int failed, double serving) {
  const int served = passed + failed;
  return column(name, kNameWidth) + column(std::to_string(passed), kCountWidth) +
         column(std::to_string(failed), kCountWidth) + (served ? seconds(serving / served) : "-") + "\n";
}

}  // namespace

// Each line starts with the slot's name in brackets; kinds not listed give an empty string, which
// the header says makes no line.
std::string EventLine(const SlotRow& row, const SlotEvent& event) {
  const std::string mark = "[" + row.name + "] ";
  switch (event.kind) {
    case SlotEventKind::Waiting:
      return mark + "ждёт устройство";
    case SlotEventKind::Working:
      // An unknown device shows "?", and port 0 leaves out the port part.
      return mark + "работает: МК " + (row.device ? deviceText(*row.device) : "?") +
             (row.port ? " на COM" + std::to_string(row.port) : "");
    case SlotEventKind::Passed:
      return mark + "готово (" + seconds(event.seconds) + "): " + event.message;
    case SlotEventKind::Failed:
      return mark + "ошибка (" + seconds(event.seconds) + "): " + event.message;
    case SlotEventKind::TakenOff:
      return mark + "устройство снято";
    case SlotEventKind::Removed:
      return mark + "отключён: " + event.message;
    case SlotEventKind::Stopped:
      return mark + "остановлен";
    default:
      return "";
  }
}

std::string TableHeading(int columns) {
  return fitted(column("Гнездо", kNameWidth) + column("Состояние", kStateWidth) + column("МК", kDeviceWidth) +
                    column("Успешно", kCountWidth) + column("Ошибок", kCountWidth) + "Последний итог",
                columns);
}

std::string TableRow(const SlotRow& row, int columns) {
  std::string state = stateWord(row.state);
  // The detail joins the state word inside one cell, so column cuts both together to kStateWidth.
  if (!row.detail.empty()) state += ": " + row.detail;
  // The last result is the unpadded last cell; only fitted limits its length.
  return fitted(column(row.name, kNameWidth) + column(state, kStateWidth) +
                    column(row.device ? deviceText(*row.device) : "", kDeviceWidth) +
                    column(std::to_string(row.passed), kCountWidth) + column(std::to_string(row.failed), kCountWidth) +
                    row.lastResult,
                columns);
}

// The overall average is total seconds over total devices, not a mean of the slots' averages: 10 s
// for 2 devices and 2 s for 2 give 3.0 s, not 2.75 s.
std::string TotalsText(const std::vector<SlotRow>& rows) {
  std::string text = "Итоги:\n" + column("Гнездо", kNameWidth) + column("Успешно", kCountWidth) +
                     column("Ошибок", kCountWidth) + "Время на устройство\n";
  int passed = 0;
  int failed = 0;
  double serving = 0;
  for (const auto& row : rows) {
    text += totalsLine(row.name, row.passed, row.failed, row.secondsServing);
    passed += row.passed;
    failed += row.failed;
    serving += row.secondsServing;
  }
  return text + totalsLine("Всего", passed, failed, serving);
}

}  // namespace vortaboot::cli
