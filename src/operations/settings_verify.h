#pragma once
// Reading written settings back: which blocks hold the bytes sent, and the
// first byte the device did not keep.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "operations/range_writes.h"

namespace vortaboot::operations {

using BlockContents = std::map<std::uint16_t, std::vector<std::uint8_t>>;  // block number -> 32 bytes

// The blocks, in rising order, that hold the bytes `plan` sends.
std::vector<std::uint16_t> BlocksHoldingWrites(const std::vector<RangeWrite>& plan);

struct StoredMismatch {
  unsigned entry = 0;
  std::uint16_t rangeOffset = 0;  // the device's RangeOffset
  std::uint16_t byteInRange = 0;
  std::uint8_t written = 0;
  std::uint8_t readBack = 0;
};

// The first byte sent that `blocks` shows otherwise; nullopt when every
// byte sent reads back unchanged. A block missing from `blocks` is a
// programming error: std::out_of_range.
std::optional<StoredMismatch> FindStoredMismatch(const std::vector<RangeWrite>& plan,
                                                 std::span<const std::uint8_t> settingsData,
                                                 const BlockContents& blocks);

// The message for the user, with the range, offset and both bytes.
std::string MismatchMessage(const StoredMismatch& mismatch);

}  // namespace vortaboot::operations
