/*
 * Turns raw bytes from the line into a Request and builds reply frames, and offers little-endian
 * helpers for reading and writing 16- and 32-bit fields. parseRequest and makeReply both follow
 * the protocol header's length and checksum rules. Any code that builds or changes a reply
 * finishes it with seal, which writes the length byte first and then the checksum over every byte
 * before the last.
 */
#include "sim/frame.h"

#include <span>

namespace vortaboot::sim {
namespace {

using protocol::kMaxFrame;

// What the checksum byte at the end of `frame` should be.
std::uint8_t checksumFor(const Bytes& frame) { return protocol::Checksum(std::span(frame.data(), frame.size() - 1)); }

}  // namespace

std::optional<Request> parseRequest(const Bytes& frame) {
  // The size bounds are checked before any byte is read; after that the checks go from the
  // declared length to the checksum to the address.
  if (frame.size() < protocol::kShortestRequest || frame.size() > kMaxFrame) return std::nullopt;
  // The length byte must match the number of bytes actually received, exactly.
  if (protocol::FrameLength(frame[0]) != frame.size()) return std::nullopt;
  if (!protocol::SumsToZero(frame)) return std::nullopt;
  if (frame[1] != protocol::BootAddress) return std::nullopt;
  // Byte 4 is the command code, and the payload is every byte after it except the trailing
  // checksum; bytes 2 and 3 are not examined here.
  return Request{frame[4], Bytes(frame.begin() + 5, frame.end() - 1)};
}

Bytes makeReply(const Bytes& payload, std::uint8_t status) {
  // Byte 0 holds the place of the length, which seal fills in once the frame is complete.
  Bytes frame{0};
  frame.insert(frame.end(), protocol::kReplyHeader.begin(), protocol::kReplyHeader.end());
  frame.push_back(status);
  frame.reserve(payload.size() + kReplyOverhead);
  for (std::uint8_t byte : payload) frame.push_back(byte);
  // Holds the place of the checksum, which seal overwrites.
  frame.push_back(0);
  seal(frame);
  return frame;
}

void seal(Bytes& frame) {
  // The length is set before the checksum is computed, because the checksum covers byte 0.
  frame[0] = protocol::LengthByte(frame.size());
  frame.back() = checksumFor(frame);
}

std::uint16_t wordAt(const Bytes& bytes, std::size_t offset) {
  // Little-endian, with the byte at `offset` as the low half: bytes 0x34 0x12 give 0x1234. Bytes
  // up to offset + 1 must exist, which is not checked.
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::uint32_t longAt(const Bytes& bytes, std::size_t offset) {
  // The low word comes first, as in wordAt: bytes 78 56 34 12 give 0x12345678.
  return static_cast<std::uint32_t>(wordAt(bytes, offset)) | static_cast<std::uint32_t>(wordAt(bytes, offset + 2))
                                                                 << 16;
}

void appendWord(Bytes& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void appendLong(Bytes& bytes, std::uint32_t value) {
  // Writes the low word first, matching longAt.
  appendWord(bytes, static_cast<std::uint16_t>(value));
  appendWord(bytes, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace vortaboot::sim
