/*
 * Reads 16- and 32-bit little-endian values out of a byte span and appends 16-bit ones to a
 * vector; no bounds are checked here, so each caller must.
 */
#pragma once
// Little-endian fields inside byte buffers; the caller has checked the bounds.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vortaboot::operations {

inline std::uint16_t WordAt(std::span<const std::uint8_t> bytes, std::size_t position) {
  // Low byte first: bytes 0x34, 0x12 at position give 0x1234.
  return static_cast<std::uint16_t>(bytes[position] | bytes[position + 1] << 8);
}

inline std::uint32_t LongWordAt(std::span<const std::uint8_t> bytes, std::size_t position) {
  // Reads four bytes, and the word at position is the low half: bytes 78 56 34 12 give 0x12345678.
  return static_cast<std::uint32_t>(WordAt(bytes, position)) | static_cast<std::uint32_t>(WordAt(bytes, position + 2))
                                                                   << 16;
}

inline void AppendWord(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
  // The inverse of WordAt: 0x1234 is pushed as 0x34, then 0x12.
  bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

}  // namespace vortaboot::operations
