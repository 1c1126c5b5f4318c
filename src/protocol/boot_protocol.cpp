/*
 * Computes and checks the one-byte frame checksum: the sum of every byte of a whole frame, the
 * checksum included, is 0 modulo 256.
 */
#include "protocol/boot_protocol.h"

#include <numeric>

namespace vortaboot::protocol {

namespace {
unsigned SumOf(std::span<const std::uint8_t> bytes) { return std::accumulate(bytes.begin(), bytes.end(), 0u); }
}  // namespace

std::uint8_t Checksum(std::span<const std::uint8_t> bytes) {
  // Example: bytes 6 and 244 sum to 250, so the checksum is 6 and 250 + 6 = 256.
  return static_cast<std::uint8_t>((256 - SumOf(bytes) % 256) % 256);
}

bool SumsToZero(std::span<const std::uint8_t> frame) { return SumOf(frame) % 256 == 0; }

}  // namespace vortaboot::protocol
