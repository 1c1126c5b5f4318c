/*
 * Checks a settings file's range table and turns it, against a device's 96-byte table, into one
 * RangeWrite per entry. PlanRangeWrites runs RequireSoundFileTable over every entry the file names
 * before planning any, so a damaged file is refused whole. PlanEntry then takes the device's
 * offset and the shorter of the two lengths.
 */
#include "operations/range_writes.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "operations/range_table.h"
#include "operations/settings_file_error.h"

namespace vortaboot::operations {
namespace {

[[noreturn]] void FailFileEntry(unsigned entry, const std::string& problem) {
  throw SettingsFileError("Файл настроек повреждён: запись " + std::to_string(entry) + " " + problem + ".");
}

void RequireSoundFileEntry(std::span<const std::uint8_t> settingsData, unsigned entry) {
  const std::uint16_t offset = RangeOffset(settingsData, entry);
  const std::uint16_t length = RangeLength(settingsData, entry);
  if (offset < kSettingsDataOrigin) FailFileEntry(entry, "начинается раньше области настроек");
  // Checked before carriedEnd is computed, so length - 4 cannot go below zero.
  if (length < kUncarriedBytes) FailFileEntry(entry, "короче 4 байт");
  // Where the carried bytes end within the settings data, which begins at kSettingsDataOrigin:
  // offset origin + 10 with length 20 ends at 26, so the data must hold 26 bytes.
  const std::size_t carriedEnd = std::size_t{offset} - kSettingsDataOrigin + length - kUncarriedBytes;
  if (carriedEnd > settingsData.size()) FailFileEntry(entry, "выходит за пределы файла");
}

// The file's entry is sound already; the shorter length keeps the write inside the file.
RangeWrite PlanEntry(std::span<const std::uint8_t> settingsData, std::span<const std::uint8_t> deviceTable,
                     unsigned entry) {
  const std::uint16_t deviceLength = RangeLength(deviceTable, entry);
  // Refused for the same reason as a short file entry: length - 4 must not go below zero.
  if (deviceLength < kUncarriedBytes) {
    throw SettingsFileError("Таблица диапазонов устройства повреждена: запись " + std::to_string(entry) +
                            " короче 4 байт.");
  }
  return {
      .entry = entry,
      .deviceOffset = RangeOffset(deviceTable, entry),
      .deviceLength = static_cast<std::uint16_t>(deviceLength - kUncarriedBytes),
      .dataPosition = static_cast<std::size_t>(RangeOffset(settingsData, entry) - kSettingsDataOrigin),
      .byteCount =
          static_cast<std::uint16_t>(std::min(RangeLength(settingsData, entry), deviceLength) - kUncarriedBytes),
  };
}

}  // namespace

void RequireSoundFileTable(std::span<const std::uint8_t> settingsData) {
  const unsigned count = EntryCount(settingsData);
  if (count > kMaxEntryCount) {
    throw SettingsFileError("Слишком много записей в таблице диапазонов: " + std::to_string(count) +
                            ", а допустимо не больше " + std::to_string(kMaxEntryCount) + ".");
  }
  RequireEntries(settingsData, count);
  for (unsigned entry = 1; entry <= count; ++entry) RequireSoundFileEntry(settingsData, entry);
}

std::vector<RangeWrite> PlanRangeWrites(std::span<const std::uint8_t> settingsData,
                                        std::span<const std::uint8_t> deviceTable) {
  // Size is checked before anything is read from either table.
  if (deviceTable.size() != kDeviceTableSize) {
    throw std::invalid_argument("the device range table must be 96 bytes");
  }
  RequireSoundFileTable(settingsData);
  // File entries past the device's count are not written, and the device lengths are checked only
  // up to this count.
  const unsigned count = std::min(EntryCount(settingsData), EntryCount(deviceTable));
  std::vector<RangeWrite> writes;
  for (unsigned entry = 1; entry <= count; ++entry) {
    writes.push_back(PlanEntry(settingsData, deviceTable, entry));
  }
  return writes;
}

}  // namespace vortaboot::operations
