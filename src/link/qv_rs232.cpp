#include "link/qv_rs232.h"

#include <algorithm>
#include <optional>
#include <span>

#include "link/link_error.h"
#include "link/link_messages.h"
#include "link/round_half_even.h"
#include "platform/wire_time.h"

namespace vortaboot::link {
namespace {

constexpr int kShortestReply = static_cast<int>(protocol::kShortestReply);

// Puts RTS down and the priority back however an RS-485 send ends, and
// tells the observer how long after the frame's end RTS fell.
class Rs485Transmission {
 public:
  Rs485Transmission(TQV_RS& link, platform::Clock& clock, FrameObserver* observer)
      : link_(link), clock_(clock), observer_(observer) {
    link_.SetRTS();
    link_.RaisePriority();
  }
  ~Rs485Transmission() {
    link_.ClearRTS();
    if (observer_ && frameEnd_) observer_->rtsDropped(static_cast<std::int32_t>(clock_.tickCount() - *frameEnd_));
    link_.RestorePriority();
  }
  Rs485Transmission(const Rs485Transmission&) = delete;
  Rs485Transmission& operator=(const Rs485Transmission&) = delete;

  void frameEndsAt(std::uint32_t moment) { frameEnd_ = moment; }

 private:
  TQV_RS& link_;
  platform::Clock& clock_;
  FrameObserver* observer_;
  std::optional<std::uint32_t> frameEnd_;
};

}  // namespace

TQV_RS::TQV_RS(const LinkEnvironment& environment)
    : TQV_RS_Base(environment), wait_(environment.clock, environment.ui) {
  BaudRate = 115200;
  ByteSize = 8;
  Parity = 0;
  StopBits = 2;
  ReplyTimeout = 1000;
  ByteTimeout = 200;
  SectionName = "RS232";
}

void TQV_RS::SetPortType(std::uint8_t value) { PortType = value <= 2 ? value : 0; }

void TQV_RS::BeginCommand(std::uint8_t address, std::uint8_t command) {
  BeginFrame();
  AddByte(address);
  AddWord(1);
  AddByte(command);
}

void TQV_RS::Command(std::uint8_t address, std::uint8_t command) {
  BeginCommand(address, command);
  Transact();
}

void TQV_RS::RaisePriority() {
  savedPriority_ = environment_.priority.current();
  environment_.priority.raiseToRealtime();
}

void TQV_RS::RestorePriority() { environment_.priority.restore(savedPriority_); }

std::uint32_t TQV_RS::LengthAllowance() const {
  if (BaudRate == 0) return 0;
  return static_cast<std::uint32_t>(RoundHalfEven(9600.0 * TxLength / BaudRate));
}

std::size_t TQV_RS::readBefore(int from, int count, std::uint32_t deadline) {
  const platform::ReadResult result =
      wait_.read(PortHandle.get(), std::span(RxBuffer.data() + from, static_cast<std::size_t>(count)), deadline);
  if (result.end == platform::ReadEnd::Failure) loseLine(from);
  return result.count;
}

[[noreturn]] void TQV_RS::failReceive(const char* message, int received) {
  if (observer_ && received > 0) observer_->frameReceived(std::span(RxBuffer.data(), received));
  throw LinkError(message);
}

// Nothing more can come from a device that is gone, nor reach it: no
// attempt is made again until the port is opened anew.
[[noreturn]] void TQV_RS::loseLine(int received) {
  if (observer_ && received > 0) observer_->frameReceived(std::span(RxBuffer.data(), received));
  lineLost_ = true;
  throw LineLost(PortNumber, message::AdapterDisconnected(PortNumber));
}

// The first byte has ReplyTimeout plus the length allowance from the start
// of the wait; one that arrives at the deadline itself still counts.
void TQV_RS::waitForFirstByte() {
  const std::uint32_t deadline = environment_.clock.tickCount() + ReplyTimeout + LengthAllowance();
  if (readBefore(0, 1, deadline) == 0) failReceive(message::kNoConnection, 0);
}

// The rest of a frame cannot come faster than the line carries it, so
// sleeping through the time all but its last byte take on the wire takes it
// in a read or two instead of a wake-up a byte; the last byte ends the wait
// as it comes. The pause is part of the next byte's wait, within its
// deadline, and short enough for the window's pace where there is a window.
std::uint32_t TQV_RS::gatherPauseMs(int remaining, std::uint32_t deadline) const {
  if (remaining < 2) return 0;
  const std::uint32_t pause = platform::WireTimeMs(static_cast<std::size_t>(remaining - 1), lineSettings());
  const std::int32_t left = platform::millisecondsUntil(deadline, environment_.clock.tickCount());
  return std::min({pause, wait_.longestSleepMs(), static_cast<std::uint32_t>(std::max(left, 0))});
}

// Each further byte has ByteTimeout from the moment the one before it was
// taken. Bytes that came together are taken in one read, never beyond the
// frame: what follows it belongs to the next frame. What came in one burst
// with the first byte (a USB adapter passes on what it held) is taken at
// once; only what is still to come is slept for.
void TQV_RS::receiveRemainingBytes(int length) {
  // A moment already past: what has come is taken, nothing is waited for.
  const std::uint32_t alreadyPast = environment_.clock.tickCount() - 1;
  int received = 1 + static_cast<int>(readBefore(1, length - 1, alreadyPast));
  while (received < length) {
    const std::uint32_t deadline = environment_.clock.tickCount() + ByteTimeout;
    if (const std::uint32_t pause = gatherPauseMs(length - received, deadline)) environment_.clock.sleep(pause);
    const std::size_t got = readBefore(received, length - received, deadline);
    if (got == 0) failReceive(message::kByteDelay, received);
    received += static_cast<int>(got);
  }
}

void TQV_RS::ReceiveFrame() {
  waitForFirstByte();
  const int length = RxBuffer[0];
  if (length < kShortestReply) failReceive(message::kNoConnection, 1);
  receiveRemainingBytes(length);
  if (!CheckReply()) failReceive(message::kBadChecksum, length);
  if (observer_) observer_->frameReceived(std::span(RxBuffer.data(), length));
}

void TQV_RS::SendFrame() {
  const bool rs485 = PortType == 2;
  std::optional<Rs485Transmission> transmission;
  if (rs485) transmission.emplace(*this, environment_.clock, observer_);
  const int length = static_cast<int>(protocol::FrameLength(TxBuffer[0]));
  platform::WriteEnd written = platform::WriteEnd::Written;
  if (PortHandle) {
    PortHandle->purgeReceive();
    PortHandle->purgeTransmit();
    // The last byte cannot leave before the whole frame's time on the wire
    // from the moment the driver is handed it.
    const std::uint32_t frameEnd =
        environment_.clock.tickCount() + platform::WireTimeMs(static_cast<std::size_t>(length), lineSettings());
    written = PortHandle->write(std::span(TxBuffer.data(), static_cast<std::size_t>(length)));
    if (transmission) transmission->frameEndsAt(frameEnd);
  }
  if (observer_) observer_->frameSent(std::span(TxBuffer.data(), length));
  if (written == platform::WriteEnd::Failure) loseLine(0);
  if (!rs485) return;
  try {
    ReceiveFrame();  // our own frame, echoed by the half-duplex line
    checkEcho(length);
  } catch (const LineLost&) {
    throw;
  } catch (const LinkError&) {
    // A missing or garbled echo is no reason to miss the reply.
  }
}

void TQV_RS::checkEcho(int sentLength) {
  const int echoLength = static_cast<int>(protocol::FrameLength(RxBuffer[0]));
  if (echoLength == sentLength && std::equal(TxBuffer.begin(), TxBuffer.begin() + sentLength, RxBuffer.begin())) {
    return;
  }
  if (++echoMismatches_ == 1 && observer_) observer_->lineNote(message::kReplyTakenForEcho);
}

void TQV_RS::Exchange() {
  SendFrame();
  ReceiveFrame();
  if (RxBuffer[1] == 0 && RxBuffer[2] == 0 && RxBuffer[3] == 0) throw LinkError(message::kEmptyHeader);
  if (RxBuffer[4] == protocol::kStatusBusy) throw LinkError(message::kBusy);
}

void TQV_RS::Transact() {
  FinishFrame();
  if (lineLost_) throw LineLost(PortNumber, message::AdapterDisconnected(PortNumber));
  if (PortType != 0) environment_.clock.sleep(kPauseBeforeTransactMs);
  for (int attempt = 1;; ++attempt) {
    try {
      Exchange();
      RxPosition = 5;
      return;
    } catch (const LineLost&) {
      throw;
    } catch (const LinkError&) {
      if (attempt == kAttempts) throw;
    }
    environment_.clock.sleep(kPauseBetweenAttemptsMs);
  }
}

}  // namespace vortaboot::link
