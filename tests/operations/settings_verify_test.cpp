#include "operations/settings_verify.h"

#include <gtest/gtest.h>

#include <array>

namespace vortaboot::operations {
namespace {

using Space = std::array<std::uint8_t, 4096>;

// Settings data whose byte p is p * 7 mod 251, so no two nearby bytes match.
std::vector<std::uint8_t> Data() {
  std::vector<std::uint8_t> data(4064);
  for (std::size_t p = 0; p < data.size(); ++p) data[p] = static_cast<std::uint8_t>(p * 7 % 251);
  return data;
}

// The device's blocks once every range of `plan` went where it says, then
// the byte at `corrupt` (a settings-space offset), if any, flipped.
BlockContents Stored(const std::vector<RangeWrite>& plan, const std::vector<std::uint8_t>& data,
                     std::optional<std::size_t> corrupt = std::nullopt) {
  Space space{};
  for (const auto& range : plan) {
    for (std::size_t i = 0; i < range.byteCount; ++i) space[range.deviceOffset + i] = data[range.dataPosition + i];
  }
  if (corrupt) space[*corrupt] ^= 0x5A;
  BlockContents blocks;
  for (std::uint16_t block : BlocksHoldingWrites(plan)) {
    blocks[block] = std::vector<std::uint8_t>(space.begin() + 32 * block, space.begin() + 32 * (block + 1));
  }
  return blocks;
}

RangeWrite Range(unsigned entry, std::uint16_t deviceOffset, std::size_t dataPosition, std::uint16_t byteCount) {
  return {entry, deviceOffset, static_cast<std::uint16_t>(byteCount + 4), dataPosition, byteCount};
}

// Ranges whose file position differs from their device offset, none on a
// block boundary: entry 1 unaligned across blocks 2 to 4, entry 2 one byte,
// entry 3 ending at the settings space's end.
const std::vector<RangeWrite> kPlan{Range(1, 0x45, 0x123, 70), Range(2, 0x3FF, 0x10, 1), Range(3, 4096 - 37, 2000, 37)};

TEST(SettingsVerify, TheBlocksReadAreThoseHoldingEveryByteSent) {
  EXPECT_EQ(BlocksHoldingWrites(kPlan), (std::vector<std::uint16_t>{2, 3, 4, 31, 126, 127}));
  EXPECT_TRUE(BlocksHoldingWrites({Range(1, 100, 0, 0)}).empty()) << "a range that carries nothing";
}

TEST(SettingsVerify, EveryByteSentIsComparedAtItsOwnOffset) {
  const auto data = Data();
  EXPECT_EQ(FindStoredMismatch(kPlan, data, Stored(kPlan, data)), std::nullopt);

  const struct {
    const char* name;
    std::size_t corrupt;  // settings-space offset
    unsigned entry;
    std::uint16_t byteInRange;
  } cases[] = {
      {"first byte of an unaligned range", 0x45, 1, 0},
      {"middle byte, in the range's second block", 0x45 + 33, 1, 33},
      {"last byte of an unaligned range", 0x45 + 69, 1, 69},
      {"the one byte of a range", 0x3FF, 2, 0},
      {"last byte of the settings space", 4095, 3, 36},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto mismatch = FindStoredMismatch(kPlan, data, Stored(kPlan, data, c.corrupt));
    ASSERT_TRUE(mismatch);
    const RangeWrite& range = kPlan[c.entry - 1];
    EXPECT_EQ(mismatch->entry, c.entry);
    EXPECT_EQ(mismatch->rangeOffset, range.deviceOffset);
    EXPECT_EQ(mismatch->byteInRange, c.byteInRange);
    EXPECT_EQ(mismatch->written, data[range.dataPosition + c.byteInRange]);
    EXPECT_EQ(mismatch->readBack, data[range.dataPosition + c.byteInRange] ^ 0x5A);
  }
  // Bytes beside the ranges, which nothing was sent for, are not compared.
  for (std::size_t beside : {0x44u, 0x45u + 70, 0x3FEu, 0x400u, 4096u - 38}) {
    EXPECT_EQ(FindStoredMismatch(kPlan, data, Stored(kPlan, data, beside)), std::nullopt) << beside;
  }
}

TEST(SettingsVerify, TheMessageNamesRangeOffsetsAndBothBytes) {
  EXPECT_EQ(MismatchMessage({3, 0x0FDB, 36, 0xC3, 0x3C}),
            "Проверка записи не прошла: диапазон 3 (смещение 0x0FDB), байт 36 (смещение 0x0FFF): записано 0xC3, "
            "прочитано 0x3C.");
}

}  // namespace
}  // namespace vortaboot::operations
