#pragma once
// How long bytes take on the wire.

#include <cstddef>
#include <cstdint>

#include "platform/serial_port.h"

namespace vortaboot::platform {

// Bits one character takes: a start bit, the data bits, a parity bit if
// any, the stop bits.
inline std::uint32_t BitsPerCharacter(const LineSettings& settings) {
  return 1u + settings.byteSize + (settings.parity == Parity::None ? 0u : 1u) + settings.stopBits;
}

// Milliseconds `bytes` characters take, rounded up: by then they can all
// have come. 0 at an unknown speed.
inline std::uint32_t WireTimeMs(std::size_t bytes, const LineSettings& settings) {
  if (settings.baudRate == 0) return 0;
  const std::uint64_t bits = static_cast<std::uint64_t>(bytes) * BitsPerCharacter(settings) * 1000;
  return static_cast<std::uint32_t>((bits + settings.baudRate - 1) / settings.baudRate);
}

}  // namespace vortaboot::platform
