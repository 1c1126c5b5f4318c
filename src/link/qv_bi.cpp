/*
 * Builds outgoing frames in TxBuffer and reads received ones from RxBuffer. BeginFrame keeps index
 * 0 for the length byte, the Add methods append the body, and FinishFrame writes the length and
 * checksum; ReadByte and ReadWord then walk the reply from RxPosition, bounded by its length byte.
 */
#include "link/qv_bi.h"

#include <span>
#include <stdexcept>

#include "link/link_error.h"
#include "link/link_messages.h"
#include "protocol/boot_protocol.h"

namespace vortaboot::link {

bool TQVBaseInterface::CheckReply() const { return protocol::SumsToZero(std::span(RxBuffer.data(), RxBuffer[0])); }

void TQVBaseInterface::BeginFrame() { TxLength = 1; }

void TQVBaseInterface::FinishFrame() {
  if (TxLength < 1 || TxLength > kMaxFrame - 1) {
    throw std::logic_error("frame does not fit in 256 bytes");
  }
  // Example: four body bytes leave TxLength at 5, so the length byte says 6 and the checksum goes
  // at index 5.
  TxBuffer[0] = protocol::LengthByte(static_cast<std::size_t>(TxLength) + 1);
  TxBuffer[TxLength] = protocol::Checksum(std::span(TxBuffer.data(), static_cast<std::size_t>(TxLength)));
}

void TQVBaseInterface::AddByte(std::uint8_t value) {
  // Index 255 is the last place a checksum can go; a body byte there could
  // never be framed.
  if (TxLength < 1 || TxLength >= kMaxFrame - 1) {
    throw std::logic_error("frame body longer than 254 bytes");
  }
  TxBuffer[TxLength] = value;
  ++TxLength;
}

void TQVBaseInterface::AddWord(std::uint16_t value) {
  AddByte(static_cast<std::uint8_t>(value % 256));
  AddByte(static_cast<std::uint8_t>(value / 256));
}

void TQVBaseInterface::AddInteger(std::uint32_t value) {
  // Lowest byte first: 0x12345678 goes out as 78 56 34 12.
  for (int shift = 0; shift < 32; shift += 8) {
    AddByte(static_cast<std::uint8_t>(value >> shift));
  }
}

// The payload of a received frame ends before its checksum byte.
void TQVBaseInterface::RequireReceived(int count) const {
  const int frameLength = static_cast<int>(protocol::FrameLength(RxBuffer[0]));
  // Frame length minus one is the checksum's index: in an 8-byte frame the payload ends at index
  // 6.
  if (RxPosition < 0 || RxPosition + count > frameLength - 1) {
    throw LinkError(message::kShortReply);
  }
}

std::uint8_t TQVBaseInterface::ReadByte() {
  RequireReceived(1);
  return RxBuffer[RxPosition++];
}

std::uint16_t TQVBaseInterface::ReadWord() {
  RequireReceived(2);
  const std::uint16_t value = RxBuffer[RxPosition] + 256 * RxBuffer[RxPosition + 1];
  RxPosition += 2;
  return value;
}

// The concrete link supplies the command header.
void TQVBaseInterface::BeginCommand(std::uint8_t, std::uint8_t) {}
void TQVBaseInterface::Command(std::uint8_t, std::uint8_t) {}

}  // namespace vortaboot::link
