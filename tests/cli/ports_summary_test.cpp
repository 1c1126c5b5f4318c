/*
 * Checks the table printed after a job run on several ports, one row per port. Each row shows a
 * status word or error code, how far the last step got, the time taken via SecondsText, the file
 * and the message. A message that does not fit its row is repeated in full under the table after a
 * blank line. Columns are aligned by display width. Names and messages are escaped as \xHH where
 * they hold controls or bytes that are not UTF-8.
 */
#include "cli/ports_summary.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/progress_line.h"
#include "platform/utf8_path.h"

namespace vortaboot::cli {
namespace {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // Splits the output on newlines; a trailing newline adds no empty last line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A load-firmware record of 8 pages, with the given number done and the given message.
operations::JobRecord loadRecord(long done, const std::string& message) {
  operations::JobRecord record;
  record.job = "load-firmware";
  record.deviceType = 0x2A;
  record.deviceVersion = 0x0104;
  record.unit = "page";
  record.done = done;
  record.total = 8;
  record.message = message;
  return record;
}

TEST(PortsSummary, SecondsWithTheDecimalComma) {
  // One decimal with a comma: 1.14 gives "1,1", 0.05 rounds up to "0,1", and 12 keeps its ",0".
  EXPECT_EQ(SecondsText(1.14), "1,1 с");
  EXPECT_EQ(SecondsText(0.05), "0,1 с");
  EXPECT_EQ(SecondsText(12), "12,0 с");
}

TEST(PortsSummary, ARowPerPortAndUnderTheTableWhatARowCutShort) {
  const std::string interrupted =
      "Прервано. Прошивка загружена не полностью: запрограммировано страниц 1 из 8. Пока шаг 2 (загрузка прошивки) "
      "не выполнен заново до конца, МК использовать нельзя.";
  std::ostringstream out;
  // Each entry reads as COM number, exit status, records, files and seconds. Status 130 shows as
  // "ошибка 130", and 2.25 seconds as "2,2 с".
  PrintPortsSummary({{1, 0, {loadRecord(8, "Загрузка окончена.")}, {"/fw/a.rom"}, 2.25},
                     {2, 130, {loadRecord(1, interrupted)}, {"/fw/a.rom"}, 1.04},
                     {3, 1, {loadRecord(0, "Тип МК не совпадает с версией ПО.")}, {"/fw/a.rom"}, 0.5}},
                    out);
  const auto lines = linesOf(out.str());
  // That is a header, three rows, a blank line and one repeated message.
  ASSERT_EQ(lines.size(), 6u) << out.str();
  EXPECT_EQ(lines[0].rfind("Порт", 0), 0u);
  EXPECT_NE(lines[1].find("успех"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("8/8"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("2,2 с"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("ошибка 130: Прервано. Прошивка"), std::string::npos) << lines[2];
  EXPECT_NE(lines[2].find("1/8"), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find("ошибка 1: Тип МК не совпадает с версией ПО."), std::string::npos) << lines[3];
  EXPECT_EQ(lines[4], "");
  // Only COM2's long message is repeated; the two short ones fit their rows.
  EXPECT_EQ(lines[5], "COM2: " + interrupted) << "only the message that did not fit is repeated";
  for (std::size_t i = 1; i < 4; ++i) {
    // DisplayWidth counts screen columns rather than bytes, so rows with two-byte Cyrillic text
    // still line up with the header.
    const auto shownBefore = [](const std::string& line, const char* text) {
      return DisplayWidth(line.substr(0, line.find(text)));
    };
    EXPECT_EQ(shownBefore(lines[i], "/fw/a.rom"), shownBefore(lines[0], "Файл")) << "the columns line up: " << lines[i];
  }
}

TEST(PortsSummary, HowFarTheLastStepGot) {
  operations::JobRecord read;
  read.job = "read-settings";
  read.unit = "block";
  // A read step that finished, followed by a load step that did not.
  read.done = read.total = 127;
  std::ostringstream out;
  PrintPortsSummary({{1, 1, {read, loadRecord(0, "Тип МК не совпадает с версией ПО.")}, {}, 1},
                     {2, 1, {read, loadRecord(3, "Сбой при записи.")}, {}, 1}},
                    out);
  const auto lines = linesOf(out.str());
  ASSERT_EQ(lines.size(), 3u) << out.str();
  // Progress comes from the last record, so the read's 127/127 must not appear.
  EXPECT_EQ(lines[1].find("127/127"), std::string::npos) << "not the read's: " << lines[1];
  EXPECT_NE(lines[1].find("0/8"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("3/8"), std::string::npos) << lines[2];
}

// Names and messages are escaped byte for byte (a name that is not UTF-8 is
// shown end to end, as only a POSIX path can hold one).
TEST(PortsSummary, ControlCharactersAndBytesThatAreNotUtf8AreEscaped) {
  std::ostringstream out;
  auto record = loadRecord(0, "Сбой\x1B[2J \xFF");
  // PathFromUtf8 builds a path holding control bytes, so the file column is escaped the same way
  // as the message.
  PrintPortsSummary({{1, 1, {record}, {platform::PathFromUtf8("/fw/name\x1B]0;x\x07.rom")}, 1}}, out);
  EXPECT_NE(out.str().find("/fw/name\\x1B]0;x\\x07.rom"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("Сбой\\x1B[2J \\xFF"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find('\x1B'), std::string::npos);
}

}  // namespace
}  // namespace vortaboot::cli
