/*
 * Keeps the whole file, reads its trailer once in the constructor, and serves pages by index from
 * the kept bytes.
 */
#include "operations/firmware_image.h"

#include <string>

#include "operations/little_endian.h"

namespace vortaboot::operations {

FirmwareImage::FirmwareImage(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
  if (bytes_.size() < kPageSize) {
    throw FirmwareImageError("Файл прошивки слишком короткий: длина " + std::to_string(bytes_.size()) +
                             " байт, в нём нет ни одной целой страницы (" + std::to_string(kPageSize) + " байт).");
  }
  // The trailer is the last 7 bytes whatever the page alignment: a type byte, a 16-bit version
  // word and a 32-bit base address. A size of at least 2048 keeps this subtraction from wrapping.
  const std::size_t trailer = bytes_.size() - kTrailerSize;
  imageType_ = bytes_[trailer];
  imageVersion_ = WordAt(bytes_, trailer + 1);
  imageBase_ = LongWordAt(bytes_, trailer + 3);
}

std::uint32_t FirmwareImage::PageAddress(std::size_t page) const {
  // Computed in 32 bits, so base 0xFFFFF800 with page 1 gives 0.
  return imageBase_ + static_cast<std::uint32_t>(page * kPageSize);
}

std::span<const std::uint8_t> FirmwareImage::PageBytes(std::size_t page) const {
  if (page >= PageCount()) {
    throw std::out_of_range("firmware page " + std::to_string(page) + " does not exist");
  }
  // PageCount rounds down, so a partial tail never belongs to any page.
  return std::span<const std::uint8_t>(bytes_).subspan(page * kPageSize, kPageSize);
}

}  // namespace vortaboot::operations
