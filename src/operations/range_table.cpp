/*
 * Reads a range table from a byte span. Byte 0 holds the entry count and byte 1 the version. Entry
 * n, numbered from 1, sits at n * kRangeEntrySize as an offset word, then a length word. Each
 * accessor checks bounds before reading and throws SettingsFileError with a user message when the
 * table is cut short.
 */
#include "operations/range_table.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "operations/little_endian.h"
#include "operations/settings_file_error.h"

namespace vortaboot::operations {
namespace {

void RequireHead(std::span<const std::uint8_t> table) {
  if (table.size() < kRangeTableHeadSize) {
    throw SettingsFileError("Файл настроек повреждён: в нём нет заголовка таблицы диапазонов.");
  }
}

[[noreturn]] void FailCutShort(unsigned entry) {
  throw SettingsFileError("Файл настроек повреждён: таблица диапазонов обрывается на записи " + std::to_string(entry) +
                          ".");
}

std::size_t EntryPosition(std::span<const std::uint8_t> table, unsigned entry) {
  // Entry 0's slot is the head, so asking for it is thrown as std::out_of_range, not as a
  // damaged-file message.
  if (entry == 0) throw std::out_of_range("range table entries are numbered from 1");
  const std::size_t position = kRangeEntrySize * entry;
  if (table.size() < position + kRangeEntrySize) FailCutShort(entry);
  return position;
}

}  // namespace

std::uint8_t EntryCount(std::span<const std::uint8_t> table) {
  RequireHead(table);
  return table[0];
}

std::uint8_t TableVersion(std::span<const std::uint8_t> table) {
  RequireHead(table);
  return table[1];
}

std::uint16_t RangeOffset(std::span<const std::uint8_t> table, unsigned entry) {
  return WordAt(table, EntryPosition(table, entry));
}

std::uint16_t RangeLength(std::span<const std::uint8_t> table, unsigned entry) {
  return WordAt(table, EntryPosition(table, entry) + 2);
}

void RequireEntries(std::span<const std::uint8_t> table, unsigned count) {
  // firstMissing is the first entry whose slot does not fit whole, so entries 1 to count need
  // count < firstMissing; with room for three whole entries and part of a fourth, firstMissing is
  // 4 and a count of 4 fails on entry 4.
  const auto firstMissing = static_cast<unsigned>(table.size() / kRangeEntrySize);
  // A count of 0 needs no entries; when not even entry 1 fits, firstMissing is 0 and the message
  // still names entry 1.
  if (count > 0 && count >= firstMissing) FailCutShort(std::max(firstMissing, 1u));
}

}  // namespace vortaboot::operations
