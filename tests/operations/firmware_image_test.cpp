/*
 * Checks FirmwareImage on images built by MakeImage. The type, version and base address come from
 * the trailer in the last 7 bytes. The page count is the size divided by kPageSize with any
 * remainder dropped, and page k starts at the base plus k pages in 32-bit arithmetic. PageBytes
 * returns a page's bytes as they stand in the image and throws std::out_of_range past the last
 * page; construction throws FirmwareImageError when no whole page fits.
 */
#include "operations/firmware_image.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vortaboot::operations {
namespace {

// kPageSize is 2048, as the refusal text and the 0x800 address step below show.
constexpr std::size_t kPage = FirmwareImage::kPageSize;

// An image of `size` bytes whose byte i is i * 7 mod 251, so every page
// differs, with the trailer written over its last 7 bytes.
std::vector<std::uint8_t> MakeImage(std::size_t size, std::uint8_t type, std::uint16_t version, std::uint32_t base) {
  std::vector<std::uint8_t> bytes(size);
  // 251 does not divide 2048, so the pattern shifts from page to page and a page taken from the
  // wrong offset fails the comparison.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 % 251);
  const std::uint8_t trailer[] = {type,
                                  static_cast<std::uint8_t>(version),
                                  static_cast<std::uint8_t>(version >> 8),
                                  static_cast<std::uint8_t>(base),
                                  static_cast<std::uint8_t>(base >> 8),
                                  static_cast<std::uint8_t>(base >> 16),
                                  static_cast<std::uint8_t>(base >> 24)};
  // bytes.end() - 7 needs a size of at least 7, which is why the refusal test builds smaller
  // inputs itself.
  std::copy(std::begin(trailer), std::end(trailer), bytes.end() - 7);
  return bytes;
}

TEST(FirmwareImageTest, TrailerAndPagesWhateverTheSize) {
  const struct {
    const char* name;
    std::size_t size;
    std::size_t pages;
  } cases[] = {
      {"three pages and a trailer", 3 * kPage + 7, 3},
      {"whole pages, trailer inside the last", 2 * kPage, 2},
      {"trailer across the last page and the tail", kPage + 3, 1},
      {"long tail", kPage + 2000, 1},
      {"one whole page, nothing else", kPage, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> bytes = MakeImage(c.size, 0xA5, 0x1234, 0x08004000);
    const FirmwareImage image(bytes);

    EXPECT_EQ(image.ImageType(), 0xA5);
    EXPECT_EQ(image.ImageVersion(), 0x1234);
    EXPECT_EQ(image.ImageBase(), 0x08004000u);
    ASSERT_EQ(image.PageCount(), c.pages);
    for (std::size_t k = 0; k < c.pages; ++k) {
      EXPECT_EQ(image.PageAddress(k), 0x08004000u + kPage * k);
      const auto page = image.PageBytes(k);
      // In the whole-pages case the trailer lies inside the last page and belongs to its bytes.
      EXPECT_TRUE(std::equal(page.begin(), page.end(), bytes.begin() + kPage * k, bytes.begin() + kPage * (k + 1)));
    }
    EXPECT_THROW(image.PageBytes(c.pages), std::out_of_range);
  }
}

TEST(FirmwareImageTest, PageAddressesWrapAroundAt4GiB) {
  const FirmwareImage image(MakeImage(3 * kPage + 7, 1, 1, 0xFFFFF000u));
  EXPECT_EQ(image.PageAddress(0), 0xFFFFF000u);
  // 0xFFFFF000 + 2 * 0x800 is 0x100000000, which wraps to 0 in 32 bits.
  EXPECT_EQ(image.PageAddress(1), 0xFFFFF800u);
  EXPECT_EQ(image.PageAddress(2), 0x00000000u);
}

// Loading no page would still reset the device's settings, so bytes without
// a whole page are no image, a whole trailer or not.
TEST(FirmwareImageTest, ImageWithoutAWholePageIsRefused) {
  // 7 bytes are a whole trailer and nothing more; 2047 is one byte short of a page.
  for (std::size_t size : {0u, 6u, 7u, 100u, 2047u}) {
    // Sizes below 7 get plain filler, since MakeImage needs room for the trailer.
    const auto bytes = size < 7 ? std::vector<std::uint8_t>(size, 0xFF) : MakeImage(size, 0x2A, 0x0104, 0x2000);
    try {
      const FirmwareImage image(bytes);
      ADD_FAILURE() << size << " bytes accepted, " << image.PageCount() << " pages";
    } catch (const FirmwareImageError& error) {
      // The message carries the exact length so the user sees how short the file was.
      EXPECT_EQ(std::string(error.what()), "Файл прошивки слишком короткий: длина " + std::to_string(size) +
                                               " байт, в нём нет ни одной целой страницы (2048 байт).");
    }
  }
}

}  // namespace
}  // namespace vortaboot::operations
