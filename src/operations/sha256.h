#pragma once
// SHA-256 of a byte sequence, for telling files apart in the journal.

#include <cstdint>
#include <span>
#include <string>

namespace vortaboot::operations {

// The digest as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace vortaboot::operations
