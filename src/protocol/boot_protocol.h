#pragma once
// The boot loader's protocol as both ends speak it: its address, the command
// codes, the frame-length rule and the checksum. The link, the simulated
// device and the fuzzers all take it from here, so that a wrong constant
// cannot agree with itself on both sides of the line.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vortaboot::protocol {

inline constexpr std::uint8_t BootAddress = 244;

enum BootCommand : std::uint8_t {
  Identify = 1,      // -> DeviceType (byte), DeviceVersion (word)
  WriteBuffer = 4,   // piece index (word), byte count 1..32 (word), bytes
  ReadBlock = 5,     // block number (word) -> 32 bytes of the block
  Finish = 6,        // no reply needed
  StoreBuffer = 7,   // settings offset (word), length (word)
  PageData = 10,     // piece index 0..63 (byte), 32 bytes of the next page
  OpenRange = 12,    // settings offset (word), length (word)
  ProgramPage = 20,  // program-memory address (32-bit) -> flags, result code
};

// A frame is a length byte, a body and a checksum byte; the length byte
// counts the whole frame, 0 standing for the longest.
inline constexpr std::size_t kMaxFrame = 256;

// Length byte, address, the word 1, command code, checksum.
inline constexpr std::size_t kShortestRequest = 6;
// Length byte, the three header bytes, status, checksum.
inline constexpr std::size_t kShortestReply = 6;

// A reply's header after its length byte: the boot loader's address and the
// word 1, then the status byte.
inline constexpr std::array<std::uint8_t, 3> kReplyHeader{BootAddress, 0x01, 0x00};
inline constexpr std::uint8_t kStatusOk = 0;
inline constexpr std::uint8_t kStatusBusy = 255;

// How long the frame is whose first byte is `lengthByte`.
constexpr std::size_t FrameLength(std::uint8_t lengthByte) { return lengthByte == 0 ? kMaxFrame : lengthByte; }

// The first byte of a frame of `frameLength` bytes (1 to kMaxFrame).
constexpr std::uint8_t LengthByte(std::size_t frameLength) {
  return static_cast<std::uint8_t>(frameLength % kMaxFrame);
}

// The byte that, appended to `bytes`, makes their sum 0 modulo 256.
std::uint8_t Checksum(std::span<const std::uint8_t> bytes);

// True when the bytes of a whole frame, checksum included, sum to 0 modulo 256.
bool SumsToZero(std::span<const std::uint8_t> frame);

}  // namespace vortaboot::protocol
