/*
 * Tests the range-table readers and PlanRangeWrites, which pairs each range in a settings file's
 * table with the same-numbered range in the device's table. The Table helper builds raw tables:
 * the entry count sits at byte 0 and the version at byte 1. Four-byte entries follow from byte 4,
 * each a little-endian offset and then a little-endian length. The fault tests check the exact
 * message for each kind of damage in either table. They also check that the file's own table is
 * judged whole, whatever the device's count.
 */
#include "operations/range_writes.h"

#include <gtest/gtest.h>

#include <functional>

#include "operations/range_table.h"
#include "operations/settings_file_error.h"

namespace vortaboot::operations {
namespace {

struct Entry {
  std::uint16_t offset;
  std::uint16_t length;
};

// A range table of `size` bytes with the given head and entries.
std::vector<std::uint8_t> Table(std::size_t size, std::uint8_t count, std::uint8_t version,
                                std::initializer_list<Entry> entries) {
  // Bytes 2 and 3 stay zero, and space past the given entries stays zero as well.
  std::vector<std::uint8_t> bytes(size, 0);
  bytes[0] = count;
  bytes[1] = version;
  // Entry n (1-based) starts at position 4 + 4·(n−1), low byte first for both fields.
  std::size_t position = 4;
  for (const Entry& e : entries) {
    bytes[position] = static_cast<std::uint8_t>(e.offset);
    bytes[position + 1] = static_cast<std::uint8_t>(e.offset >> 8);
    bytes[position + 2] = static_cast<std::uint8_t>(e.length);
    bytes[position + 3] = static_cast<std::uint8_t>(e.length >> 8);
    position += 4;
  }
  return bytes;
}

TEST(RangeTableTest, FieldsAreReadLittleEndianAtTheirPositions) {
  const auto table = Table(96, 2, 9, {{0x0164, 0x0028}, {0x1020, 0x0304}});
  EXPECT_EQ(EntryCount(table), 2);
  EXPECT_EQ(TableVersion(table), 9);
  EXPECT_EQ(RangeOffset(table, 1), 0x0164);
  EXPECT_EQ(RangeLength(table, 1), 0x0028);
  EXPECT_EQ(RangeOffset(table, 2), 0x1020);
  EXPECT_EQ(RangeLength(table, 2), 0x0304);
  // Entries are numbered from 1; index 0 is a range error, not a damage error.
  EXPECT_THROW(RangeOffset(table, 0), std::out_of_range);
  // Three bytes are too few to hold the table head.
  EXPECT_THROW(TableVersion(std::vector<std::uint8_t>{1, 2, 3}), SettingsFileError);
  // Entry 24 would occupy bytes 96 to 99 of a 96-byte table, past its end.
  EXPECT_THROW(RangeLength(table, 24), SettingsFileError);
}

// Compares every field of two RangeWrites for the table-driven check below.
bool SameWrite(const RangeWrite& a, const RangeWrite& b) {
  return a.entry == b.entry && a.deviceOffset == b.deviceOffset && a.deviceLength == b.deviceLength &&
         a.dataPosition == b.dataPosition && a.byteCount == b.byteCount;
}

TEST(PlanRangeWritesTest, FileRangeGoesToTheDeviceRangeWithTheShorterLength) {
  // File has 5 entries and device has 7; only the first 5 pairs are planned.
  const auto file = Table(4064, 5, 1, {{100, 40}, {300, 100}, {500, 4}, {200, 20}, {600, 10}});
  const auto device = Table(96, 7, 1, {{100, 60}, {300, 68}, {520, 4}, {232, 20}, {600, 10}, {700, 8}, {800, 8}});

  const std::vector<RangeWrite> plan = PlanRangeWrites(file, device);

  // Worked rule for entry 1: the device offset 100 is used as is, and the device length is 60 − 4
  // = 56. dataPosition is the file offset minus 32, so 100 − 32 = 68. byteCount is the shorter of
  // 40 − 4 = 36 and 56. A range of length 4, as in entry 3, plans a write of zero bytes rather
  // than being dropped.
  const RangeWrite expected[] = {
      {.entry = 1, .deviceOffset = 100, .deviceLength = 56, .dataPosition = 68, .byteCount = 36},
      {.entry = 2, .deviceOffset = 300, .deviceLength = 64, .dataPosition = 268, .byteCount = 64},
      {.entry = 3, .deviceOffset = 520, .deviceLength = 0, .dataPosition = 468, .byteCount = 0},
      {.entry = 4, .deviceOffset = 232, .deviceLength = 16, .dataPosition = 168, .byteCount = 16},
      {.entry = 5, .deviceOffset = 600, .deviceLength = 6, .dataPosition = 568, .byteCount = 6},
  };
  ASSERT_EQ(plan.size(), std::size(expected));
  for (std::size_t i = 0; i < plan.size(); ++i) {
    EXPECT_TRUE(SameWrite(plan[i], expected[i])) << "entry " << i + 1;
  }
}

TEST(PlanRangeWritesTest, NoEntryInEitherTableMeansNothingToWrite) {
  // Either count being zero means no pairs, whatever the other table holds.
  EXPECT_TRUE(PlanRangeWrites(Table(4064, 0, 1, {}), Table(96, 3, 1, {})).empty());
  EXPECT_TRUE(PlanRangeWrites(Table(4064, 3, 1, {{100, 8}, {200, 8}, {300, 8}}), Table(96, 0, 1, {})).empty());
}

TEST(PlanRangeWritesTest, RangeMayEndExactlyAtTheEndOfTheFile) {
  // Offset 92 is position 60; 24 - 4 = 20 bytes end at position 80.
  const auto plan = PlanRangeWrites(Table(80, 1, 1, {{92, 24}}), Table(96, 1, 1, {{92, 24}}));
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(plan[0].byteCount, 20);
}

TEST(PlanRangeWritesTest, DeviceEntriesBeyondTheSmallerCountAreNotLookedAt) {
  const auto file = Table(4064, 2, 1, {{100, 8}, {200, 8}});
  // The third device entry has length 0, which would be a fault if it were read; the file's count
  // of 2 keeps it out.
  const auto device = Table(96, 3, 1, {{100, 8}, {200, 8}, {3, 0}});
  EXPECT_EQ(PlanRangeWrites(file, device).size(), 2u);
}

// The file's own table is judged whole, whatever the device's count: a
// fault there is damage in the file, and `info` sees it without a device.
TEST(PlanRangeWritesTest, EveryEntryTheFileNamesIsJudged) {
  const struct {
    const char* name;
    std::vector<std::uint8_t> file;
    std::string message;
  } cases[] = {
      {"range before the settings data", Table(4064, 3, 1, {{100, 8}, {200, 8}, {31, 8}}),
       "Файл настроек повреждён: запись 3 начинается раньше области настроек."},
      {"range shorter than 4", Table(4064, 3, 1, {{100, 8}, {200, 8}, {300, 3}}),
       "Файл настроек повреждён: запись 3 короче 4 байт."},
      {"range past the end of the file", Table(80, 3, 1, {{40, 8}, {50, 8}, {92, 25}}),
       "Файл настроек повреждён: запись 3 выходит за пределы файла."},
      {"table cut short", Table(14, 3, 1, {{40, 8}, {40, 8}}),
       "Файл настроек повреждён: таблица диапазонов обрывается на записи 3."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same damage must give the same message through the standalone check and through
    // planning.
    for (const auto& refuse :
         std::vector<std::function<void()>>{[&] { RequireSoundFileTable(c.file); },
                                            [&] {
                                              PlanRangeWrites(c.file, Table(96, 2, 1, {{100, 8}, {200, 8}}));
                                            }}) {
      try {
        refuse();
        ADD_FAILURE() << "accepted";
      } catch (const SettingsFileError& error) {
        EXPECT_EQ(std::string(error.what()), c.message);
      }
    }
  }
  EXPECT_NO_THROW(RequireSoundFileTable(Table(80, 1, 1, {{92, 24}}))) << "20 carried bytes end at the file's end";
  // Offset 32 is position 0, and length 4 carries zero bytes, so even an 8-byte file is sound.
  EXPECT_NO_THROW(RequireSoundFileTable(Table(8, 1, 1, {{32, 4}}))) << "a range of 4 carries nothing";
}

TEST(PlanRangeWritesTest, EveryFaultIsReportedBeforeAnythingIsWritten) {
  const struct {
    const char* name;
    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> device;
    std::string message;
  } cases[] = {
      {"no table head",
       {2, 1, 0},
       Table(96, 2, 1, {}),
       "Файл настроек повреждён: в нём нет заголовка таблицы диапазонов."},
      {"table cut short", Table(12, 3, 1, {{100, 8}, {200, 8}}), Table(96, 3, 1, {{100, 8}, {200, 8}, {300, 8}}),
       "Файл настроек повреждён: таблица диапазонов обрывается на записи 3."},
      {"more entries than the device table holds", Table(4064, 24, 1, {}), Table(96, 30, 1, {}),
       "Слишком много записей в таблице диапазонов: 24, а допустимо не больше 23."},
      {"range before the settings data", Table(4064, 2, 1, {{100, 8}, {31, 8}}), Table(96, 2, 1, {{100, 8}, {200, 8}}),
       "Файл настроек повреждён: запись 2 начинается раньше области настроек."},
      {"file range shorter than 4", Table(4064, 2, 1, {{100, 8}, {200, 3}}), Table(96, 2, 1, {{100, 8}, {200, 8}}),
       "Файл настроек повреждён: запись 2 короче 4 байт."},
      {"device range shorter than 4", Table(4064, 2, 1, {{100, 8}, {200, 8}}), Table(96, 2, 1, {{100, 2}, {200, 8}}),
       "Таблица диапазонов устройства повреждена: запись 1 короче 4 байт."},
      {"range past the end of the file", Table(80, 1, 1, {{92, 25}}), Table(96, 1, 1, {{92, 25}}),
       "Файл настроек повреждён: запись 1 выходит за пределы файла."},
      {"far offset", Table(4064, 1, 1, {{0xFFF0, 40}}), Table(96, 1, 1, {{100, 40}}),
       "Файл настроек повреждён: запись 1 выходит за пределы файла."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      PlanRangeWrites(c.file, c.device);
      ADD_FAILURE() << "accepted";
    } catch (const SettingsFileError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

TEST(PlanRangeWritesTest, DeviceTableMustBeTheThreeBlocksRead) {
  // A device table of the wrong size (64 bytes here) is a caller error and throws
  // invalid_argument, not a damage error.
  EXPECT_THROW(PlanRangeWrites(Table(4064, 0, 1, {}), Table(64, 0, 1, {})), std::invalid_argument);
}

}  // namespace
}  // namespace vortaboot::operations
