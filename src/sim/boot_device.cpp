/*
 * Plays the simulated boot loader's side of each request. handle parses the frame, numbers it, may
 * stay silent for early Identify polls and looks up a configured fault. It then carries out the
 * command against the settings space, the staging buffer, the page buffer and program memory, and
 * wraps the payload in a reply frame. Fault and program-status rules are matched against the
 * running count overall and per command code, so a test can aim at, say, the third StoreBuffer.
 */
#include "sim/boot_device.h"

#include <algorithm>
#include <array>
#include <span>

#include "protocol/boot_protocol.h"
#include "sim/default_settings.h"

namespace vortaboot::sim {
namespace {

using enum protocol::BootCommand;

constexpr std::size_t kRangeArguments = 4;  // offset (word), length (word)
constexpr std::size_t kPieceHeader = 4;     // piece index (word), byte count (word)
constexpr std::size_t kLargestPiece = 32;
constexpr std::array<std::uint8_t, 4> kResetMarker{0x00, 0x55, 0xFF, 0xAA};  // block 0, bytes 16 to 19
constexpr std::size_t kResetMarkerOffset = 16;

}  // namespace

BootDevice::BootDevice(DeviceSetup deviceSetup) : setup(std::move(deviceSetup)), settings(defaultSettings()) {}

Bytes BootDevice::handle(const Bytes& request) {
  const auto parsed = parseRequest(request);
  if (!parsed) return {};
  // Counting comes before the silent-poll check, so ignored polls still take a number that rules
  // can select.
  const CommandNumber number = count(parsed->code);
  if (ignoresPoll(parsed->code)) return {};
  const auto fault = faultFor(number);
  // When the fault refuses the command, nothing is carried out, and the reply with an empty
  // payload is passed through damage.
  if (fault && refusesCommand(*fault)) return damage(makeReply({}), *fault);
  const auto payload = carryOut(*parsed, number);
  // A request with the wrong arguments goes unanswered even when a non-refusing fault selects it.
  if (!payload) return {};
  // The stored settings are spoiled only after the store has been carried out.
  if (fault == ReplyFault::CorruptStore) corruptStored(*parsed);
  Bytes reply = makeReply(*payload);
  return fault ? damage(std::move(reply), *fault) : reply;
}

// Pre-increment numbers the first request, overall and of its code, as 1.
CommandNumber BootDevice::count(std::uint8_t code) { return {code, ++received_, ++receivedOfCode_[code]}; }

bool BootDevice::ignoresPoll(std::uint8_t code) {
  // Only the first setup.silentPolls Identify requests are dropped; later ones are answered.
  if (code != Identify || pollsIgnored_ >= setup.silentPolls) return false;
  ++pollsIgnored_;
  return true;
}

std::optional<ReplyFault> BootDevice::faultFor(const CommandNumber& number) const {
  for (const auto& rule : setup.faults) {
    // The first matching rule wins, so the order of setup.faults matters.
    if (rule.when.selects(number)) return rule.fault;
  }
  return std::nullopt;
}

ProgramStatus BootDevice::programStatusFor(const CommandNumber& number) const {
  for (const auto& rule : setup.programStatus) {
    if (rule.when.selects(number)) return rule.status;
  }
  return {};
}

std::optional<Bytes> BootDevice::carryOut(const Request& request, const CommandNumber& number) {
  const Bytes& arguments = request.payload;
  switch (request.code) {
    case Identify:
      // Identify takes no arguments; any argument leaves it unanswered.
      return arguments.empty() ? std::optional(identify()) : std::nullopt;
    case ReadBlock:
      return readBlock(arguments);
    case OpenRange:
      return openRange(arguments);
    case WriteBuffer:
      return writeBuffer(arguments);
    case StoreBuffer:
      return storeBuffer(arguments);
    case PageData:
      return pageData(arguments);
    case ProgramPage:
      return programPage(arguments, number);
    case Finish:
      return finish(arguments);
    default:
      return std::nullopt;
  }
}

Bytes BootDevice::identify() const {
  Bytes payload{setup.identity.deviceType};
  appendWord(payload, setup.identity.deviceVersion);
  return payload;
}

std::optional<Bytes> BootDevice::readBlock(const Bytes& arguments) const {
  if (arguments.size() != 2) return std::nullopt;
  return settings.block(wordAt(arguments, 0));
}

std::optional<Bytes> BootDevice::openRange(const Bytes& arguments) {
  if (arguments.size() != kRangeArguments) return std::nullopt;
  // The arguments are offset then length, one word each; staging_.open gets the length.
  staging_.open(wordAt(arguments, 2));
  return Bytes{};
}

std::optional<Bytes> BootDevice::writeBuffer(const Bytes& arguments) {
  if (arguments.size() < kPieceHeader) return std::nullopt;
  const std::uint16_t byteCount = wordAt(arguments, 2);
  if (byteCount < 1 || byteCount > kLargestPiece) return std::nullopt;
  // Example: a byte count of 32 needs exactly 36 argument bytes; 0 or 33 is rejected above.
  if (arguments.size() != kPieceHeader + byteCount) return std::nullopt;
  staging_.write(wordAt(arguments, 0), std::span(arguments).subspan(kPieceHeader));
  return Bytes{};
}

std::optional<Bytes> BootDevice::storeBuffer(const Bytes& arguments) {
  if (arguments.size() != kRangeArguments) return std::nullopt;
  staging_.storeInto(settings, wordAt(arguments, 0), wordAt(arguments, 2));
  return Bytes{};
}

std::optional<Bytes> BootDevice::pageData(const Bytes& arguments) {
  if (arguments.empty()) return std::nullopt;
  // A piece that fill refuses leaves the request unanswered.
  if (!pageBuffer_.fill(arguments[0], std::span(arguments).subspan(1))) return std::nullopt;
  return Bytes{};
}

std::optional<Bytes> BootDevice::programPage(const Bytes& arguments, const CommandNumber& number) {
  if (arguments.size() != 4) return std::nullopt;
  const ProgramStatus status = programStatusFor(number);
  // Program memory changes only when the status reports success, but the flags and result code are
  // replied either way.
  if (status.reportsSuccess()) program[longAt(arguments, 0)] = pageBuffer_.page();
  return Bytes{status.flags, status.resultCode};
}

std::optional<Bytes> BootDevice::finish(const Bytes& arguments) {
  if (!arguments.empty()) return std::nullopt;
  // Bytes 16 to 19 of block 0 must match the marker for a reset.
  const bool marked = std::equal(kResetMarker.begin(), kResetMarker.end(), settings.bytes.begin() + kResetMarkerOffset);
  if (setup.resetSettingsAfterLoad && marked) {
    const SettingsSpace defaults = defaultSettings();
    // Block 0, marker included, is kept; only the bytes from kBlockSize on return to the defaults.
    std::copy(defaults.bytes.begin() + SettingsSpace::kBlockSize, defaults.bytes.end(),
              settings.bytes.begin() + SettingsSpace::kBlockSize);
  }
  return Bytes{};
}

void BootDevice::corruptStored(const Request& request) {
  if (request.code != StoreBuffer || request.payload.size() != kRangeArguments) return;
  const std::uint16_t offset = wordAt(request.payload, 0);
  // A zero-length store or an offset outside the space changes nothing; otherwise the first byte
  // is inverted, so 0x12 becomes 0xED.
  if (wordAt(request.payload, 2) > 0 && offset < SettingsSpace::kSize) settings.bytes[offset] ^= 0xFF;
}

}  // namespace vortaboot::sim
