// Firmware image files of any size and content: a file without a whole
// page is refused, any other yields its trailer from the last 7 bytes and
// exactly its whole pages, each at its wrapped-around address.

#include <algorithm>
#include <stdexcept>

#include "fuzz_entries.h"
#include "operations/firmware_image.h"
#include "operations/little_endian.h"

namespace vortaboot::fuzz {
namespace {

using operations::FirmwareImage;

// Reads the trailer with the little-endian helpers as one type byte, a two-byte word at offset 1
// and a four-byte long word at offset 3, seven bytes in all. It is called only after the image was
// built, so the file holds at least a whole page.
void CheckTrailer(const FirmwareImage& image, FuzzInput bytes) {
  const std::size_t trailer = bytes.size() - FirmwareImage::kTrailerSize;
  Require(image.ImageType() == bytes[trailer], "ImageType is not the trailer's first byte");
  Require(image.ImageVersion() == operations::WordAt(bytes, trailer + 1), "ImageVersion misread");
  Require(image.ImageBase() == operations::LongWordAt(bytes, trailer + 3), "ImageBase misread");
}

// A partial page at the end is dropped: the count is the file size divided by kPageSize. Addresses
// are cut to 32 bits, so a base of 2^32 minus kPageSize gives page 1 the address 0.
void CheckPages(const FirmwareImage& image, FuzzInput bytes) {
  Require(image.PageCount() == bytes.size() / FirmwareImage::kPageSize, "wrong number of pages");
  for (std::size_t page = 0; page < image.PageCount(); ++page) {
    const auto expected = bytes.subspan(page * FirmwareImage::kPageSize, FirmwareImage::kPageSize);
    const auto taken = image.PageBytes(page);
    Require(std::equal(taken.begin(), taken.end(), expected.begin(), expected.end()), "page bytes differ");
    const auto address = static_cast<std::uint32_t>(image.ImageBase() + page * FirmwareImage::kPageSize);
    Require(image.PageAddress(page) == address, "page address does not wrap at 2^32");
  }
  // Asking for page PageCount must throw std::out_of_range. Any other exception leaves the entry
  // uncaught.
  try {
    image.PageBytes(image.PageCount());
    Require(false, "a page past the image was handed out");
  } catch (const std::out_of_range&) {
  }
}

}  // namespace

// The input's size alone decides the expected outcome: at least kPageSize bytes must be accepted,
// and fewer must raise FirmwareImageError.
void FuzzFirmwareImage(FuzzInput input) {
  const bool hasPage = input.size() >= FirmwareImage::kPageSize;
  try {
    const FirmwareImage image(std::vector<std::uint8_t>(input.begin(), input.end()));
    Require(hasPage, "an image without a whole page was accepted");
    CheckTrailer(image, input);
    CheckPages(image, input);
  } catch (const operations::FirmwareImageError&) {
    Require(!hasPage, "an image with a whole page was refused");
  }
}

}  // namespace vortaboot::fuzz
