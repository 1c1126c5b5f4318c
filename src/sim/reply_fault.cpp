/*
 * Maps the fault names used on the command line to ReplyFault values and applies a fault to a
 * correct reply frame. Most faults rewrite the frame's bytes. Some reseal the frame afterwards, so
 * that only the intended part is wrong.
 */
#include "sim/reply_fault.h"

#include <array>
#include <utility>

namespace vortaboot::sim {
namespace {

constexpr std::uint8_t kLengthBelowShortest = 5;

// Looked up by a linear scan; names must match exactly, case included.
constexpr std::array<std::pair<std::string_view, ReplyFault>, 8> kNames{{
    {"silent", ReplyFault::NoReply},
    {"checksum", ReplyFault::BadChecksum},
    {"header", ReplyFault::EmptyHeader},
    {"busy", ReplyFault::Busy},
    {"length", ReplyFault::ShortLength},
    {"truncated", ReplyFault::Truncated},
    {"short", ReplyFault::ShortPayload},
    {"corrupt", ReplyFault::CorruptStore},
}};

Bytes withHalfThePayload(const Bytes& reply) {
  const std::size_t payload = reply.size() - kReplyOverhead;
  // Keeps the length byte, the three header bytes, the status and the first half of the payload,
  // rounded down, so a 7-byte payload keeps 3 bytes.
  Bytes shorter(reply.begin(), reply.begin() + 5 + payload / 2);
  // Adds a place for the checksum; seal then rewrites the length and the checksum, so the shorter
  // frame stays well formed.
  shorter.push_back(0);
  seal(shorter);
  return shorter;
}

}  // namespace

std::optional<ReplyFault> replyFaultNamed(std::string_view name) {
  for (auto [known, fault] : kNames) {
    if (known == name) return fault;
  }
  return std::nullopt;
}

bool refusesCommand(ReplyFault fault) { return fault == ReplyFault::NoReply || fault == ReplyFault::Busy; }

Bytes damage(Bytes reply, ReplyFault fault) {
  switch (fault) {
    case ReplyFault::NoReply:
      return {};
    case ReplyFault::BadChecksum:
      // 0xFF wraps to 0x00, which is still wrong.
      ++reply.back();
      break;
    case ReplyFault::EmptyHeader:
      // Resealed so that the checksum matches the zeroed header.
      reply[1] = reply[2] = reply[3] = 0;
      seal(reply);
      break;
    case ReplyFault::Busy:
      reply = makeReply({}, kStatusBusy);
      break;
    case ReplyFault::ShortLength:
      // Not resealed: the checksum stays as it was computed for the true length.
      reply[0] = kLengthBelowShortest;
      break;
    case ReplyFault::Truncated:
      // Rounded down, so a 9-byte reply keeps 4 bytes.
      reply.resize(reply.size() / 2);
      break;
    case ReplyFault::ShortPayload:
      reply = withHalfThePayload(reply);
      break;
    case ReplyFault::CorruptStore:
      break;  // the reply is sound; the memory is not
  }
  return reply;
}

}  // namespace vortaboot::sim
