#pragma once
// The boot loader's side of the frame format: taking a request apart and
// building a reply.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/boot_protocol.h"

namespace vortaboot::sim {

using Bytes = std::vector<std::uint8_t>;

using protocol::kStatusBusy;
using protocol::kStatusOk;
// A reply's bytes besides its payload.
inline constexpr std::size_t kReplyOverhead = protocol::kShortestReply;

struct Request {
  std::uint8_t code = 0;
  Bytes payload;
};

// The request in `frame`, or nullopt when the frame is not a whole, correctly
// summed request addressed to this device.
std::optional<Request> parseRequest(const Bytes& frame);

// Header F4 01 00, the status, the payload and a correct checksum.
Bytes makeReply(const Bytes& payload, std::uint8_t status = kStatusOk);

// Sets the length byte to the frame's size and recomputes the checksum.
void seal(Bytes& frame);

std::uint16_t wordAt(const Bytes& bytes, std::size_t offset);
std::uint32_t longAt(const Bytes& bytes, std::size_t offset);
void appendWord(Bytes& bytes, std::uint16_t value);
void appendLong(Bytes& bytes, std::uint32_t value);

}  // namespace vortaboot::sim
