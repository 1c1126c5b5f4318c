/*
 * Works out which 32-byte blocks a range plan touches. Once those blocks are read back, compares
 * them with the settings data the plan sent, byte by byte and in plan order.
 */
#include "operations/settings_verify.h"

#include <cstdio>
#include <set>

namespace vortaboot::operations {
namespace {

constexpr std::size_t kBlockSize = 32;

std::string hex(unsigned value, int digits) {
  char text[16];
  // Pads to `digits` upper-case hex digits and never cuts a longer value.
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

}  // namespace

std::vector<std::uint16_t> BlocksHoldingWrites(const std::vector<RangeWrite>& plan) {
  std::set<std::uint16_t> blocks;
  for (const auto& range : plan) {
    // Without this skip, a range at offset 0 with no bytes would make `last` wrap around to a huge
    // block number.
    if (range.byteCount == 0) continue;
    const std::size_t first = range.deviceOffset / kBlockSize;
    // Example: offset 30 with 5 bytes gives first 0 and last 34 / 32 = 1, so blocks 0 and 1.
    const std::size_t last = (std::size_t{range.deviceOffset} + range.byteCount - 1) / kBlockSize;
    for (std::size_t block = first; block <= last; ++block) blocks.insert(static_cast<std::uint16_t>(block));
  }
  return {blocks.begin(), blocks.end()};
}

std::optional<StoredMismatch> FindStoredMismatch(const std::vector<RangeWrite>& plan,
                                                 std::span<const std::uint8_t> settingsData,
                                                 const BlockContents& blocks) {
  for (const auto& range : plan) {
    for (std::uint16_t i = 0; i < range.byteCount; ++i) {
      const std::size_t offset = std::size_t{range.deviceOffset} + i;
      const std::uint8_t written = settingsData[range.dataPosition + i];
      // Example: device offset 70 is byte 6 of block 2.
      const std::uint8_t readBack = blocks.at(static_cast<std::uint16_t>(offset / kBlockSize)).at(offset % kBlockSize);
      if (written != readBack) return StoredMismatch{range.entry, range.deviceOffset, i, written, readBack};
    }
  }
  return std::nullopt;
}

std::string MismatchMessage(const StoredMismatch& mismatch) {
  // The second offset is the byte's own device offset: range 0x0040 with byte 3 gives 0x0043.
  return "Проверка записи не прошла: диапазон " + std::to_string(mismatch.entry) + " (смещение " +
         hex(mismatch.rangeOffset, 4) + "), байт " + std::to_string(mismatch.byteInRange) + " (смещение " +
         hex(mismatch.rangeOffset + mismatch.byteInRange, 4) + "): записано " + hex(mismatch.written, 2) +
         ", прочитано " + hex(mismatch.readBack, 2) + ".";
}

}  // namespace vortaboot::operations
