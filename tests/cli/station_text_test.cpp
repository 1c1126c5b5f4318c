// The station's words: a row fits the terminal, lines carry their slot,
// and the totals add up per slot and in all.

#include "cli/station_text.h"

#include <gtest/gtest.h>

#include "cli/progress_line.h"

namespace vortaboot::cli {
namespace {

// Every field is set, with long detail and result texts, so the width test meets the fullest row;
// passed 12 and failed 3 also feed the totals test.
SlotRow busyRow() {
  SlotRow row;
  row.name = "jig-12";
  row.port = 7;
  row.state = SlotState::Working;
  row.device = DeviceIdentity{0x2A, 0x0104};
  row.detail = "Загрузка прошивки... 40% страница 100/256 1,4 КБ/с осталось 1:52";
  row.passed = 12;
  row.failed = 3;
  row.lastResult = "Загрузка окончена. Производится сброс настроек.";
  return row;
}

// Width is measured in display columns with DisplayWidth, because the Cyrillic text takes two
// bytes per letter in UTF-8. Row and heading must stay at least one column short of the terminal,
// even at 20 columns. At 400 columns nothing needs cutting, so each part must appear whole, with
// the state word before the detail and the device shown as type/version.
TEST(StationText, ARowNeverWrapsWhateverTheWidth) {
  for (int columns : {20, 60, 80, 132, 400}) {
    EXPECT_LE(DisplayWidth(TableRow(busyRow(), columns)), static_cast<std::size_t>(columns - 1)) << columns;
    EXPECT_LE(DisplayWidth(TableHeading(columns)), static_cast<std::size_t>(columns - 1)) << columns;
  }
  const std::string wide = TableRow(busyRow(), 400);
  for (const char* part :
       {"jig-12", "работает: Загрузка прошивки... 40%", "0x2A/0x0104", "12", "3", "Загрузка окончена."}) {
    EXPECT_NE(wide.find(part), std::string::npos) << part << "\n" << wide;
  }
}

// Each line begins with the slot name in brackets. The working line takes the device and COM
// number 7 from the row, and the passed and failed lines show the 2.5 seconds and the message. A
// progress event gives an empty line, so it prints nothing.
TEST(StationText, EachEventLineIsMarkedWithItsSlot) {
  SlotRow row = busyRow();
  struct Case {
    SlotEventKind kind;
    const char* line;
  };
  const Case cases[] = {
      {SlotEventKind::Waiting, "[jig-12] ждёт устройство"},
      {SlotEventKind::Working, "[jig-12] работает: МК 0x2A/0x0104 на COM7"},
      {SlotEventKind::Passed, "[jig-12] готово (2.5 с): итог"},
      {SlotEventKind::Failed, "[jig-12] ошибка (2.5 с): итог"},
      {SlotEventKind::TakenOff, "[jig-12] устройство снято"},
      {SlotEventKind::Removed, "[jig-12] отключён: итог"},
      {SlotEventKind::Stopped, "[jig-12] остановлен"},
      {SlotEventKind::Progress, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EventLine(row, SlotEvent(c.kind, "итог", "", 2.5)), c.line);
}

// Seconds per device is serving time divided by passed plus failed: 30 / (12 + 3) gives 2.0 and 6
// / 1 gives 6.0. The idle slot has no devices, so it shows "-" in place of a number. The total is
// 36 / 16 = 2.25, shown as 2.2.
TEST(StationText, TotalsPerSlotAndInAll) {
  SlotRow a = busyRow();
  a.secondsServing = 30;  // 15 devices
  SlotRow b;
  b.name = "COM3";
  b.passed = 1;
  b.secondsServing = 6;
  SlotRow idle;
  idle.name = "COM4";
  const std::string text = TotalsText({a, b, idle});
  for (const char* line : {"jig-12     12       3        2.0 с\n", "COM3       1        0        6.0 с\n",
                           "COM4       0        0        -\n", "Всего      13       3        2.2 с\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
}

}  // namespace
}  // namespace vortaboot::cli
