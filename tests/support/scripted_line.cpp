/*
 * Simulates a serial line on a virtual clock. Bytes wait in arrivals_, kept sorted by arrival
 * time. A write records the frame, queues its echo if echo is set, and passes the frame to a peer
 * callback or else answers it with the next scripted reply. A read advances the clock to the next
 * byte, a scripted stop, the moment the line goes, or just past its deadline, whichever comes
 * first. ScriptedPort wraps a line and logs each port call in the line's events, and ScriptedPorts
 * maps COM numbers to lines and presence.
 */
#include "scripted_line.h"

#include <algorithm>

namespace vortaboot::testing {

// Byte i arrives at at + i·gapMs: three bytes at 100 with a 2 ms gap come at 100, 102 and 104.
// upper_bound places each byte after any already queued for the same moment, so equal times keep
// delivery order.
void ScriptedLine::deliver(const Bytes& bytes, std::uint32_t at, std::uint32_t gapMs) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    Arrival arrival{at + static_cast<std::uint32_t>(i) * gapMs, bytes[i]};
    auto later = std::upper_bound(arrivals_.begin(), arrivals_.end(), arrival.at,
                                  [](std::uint32_t t, const Arrival& a) { return t < a.at; });
    arrivals_.insert(later, arrival);
  }
}

void ScriptedLine::deliverIn(const Bytes& bytes, std::uint32_t delayMs, std::uint32_t gapMs) {
  deliver(bytes, clock_.tickCount() + delayMs, gapMs);
}

// Each later write without a peer takes one entry; an empty entry means that write gets no reply.
// One delay applies to all replies.
void ScriptedLine::scriptReplies(std::vector<std::optional<Bytes>> replies, std::uint32_t delayMs) {
  script_.assign(replies.begin(), replies.end());
  scriptDelayMs_ = delayMs;
}

// The front is the earliest arrival because the queue is kept sorted.
bool ScriptedLine::arrivedBy(std::uint32_t moment) const {
  return !arrivals_.empty() && platform::millisecondsUntil(arrivals_.front().at, moment) <= 0;
}

// The first scripted stop at or before `moment`.
std::optional<std::uint32_t> ScriptedLine::stopBy(std::uint32_t moment) const {
  for (std::uint32_t stop : stops_) {
    if (platform::millisecondsUntil(stop, moment) <= 0) return stop;
  }
  return std::nullopt;
}

bool ScriptedLine::isGone() const {
  return gone || (goneAt && platform::millisecondsUntil(*goneAt, clock_.tickCount()) <= 0);
}

// The deadline and buffer size are recorded on every call, including failing ones.
platform::ReadResult ScriptedLine::read(std::span<std::uint8_t> buffer, std::uint32_t deadline) {
  readDeadlines.push_back(deadline);
  readSizes.push_back(buffer.size());
  if (isGone()) return {platform::ReadEnd::Failure, 0};
  std::uint32_t moment = clock_.tickCount();
  if (!arrivedBy(moment)) {
    // Wait for the next byte, a stop, or until the clock reads past the deadline.
    const bool byteInTime = arrivedBy(deadline);
    // Without a byte due in time, the clock goes to one past the deadline so it reads past it. For
    // example, at 10 with deadline 50 and no byte, the clock stops at 51 and Deadline is returned.
    std::uint32_t until = byteInTime ? arrivals_.front().at : deadline + 1;
    // The clock never moves backwards.
    if (platform::millisecondsUntil(until, moment) < 0) until = moment;
    // A stop before that moment wins and is used up, and the clock only moves forward to reach it.
    if (auto stop = stopBy(until)) {
      stops_.erase(*stop);
      if (platform::millisecondsUntil(*stop, moment) > 0) clock_.advanceTo(*stop);
      return {platform::ReadEnd::Stop, 0};
    }
    // A line that goes before that moment fails at that exact tick.
    if (goneAt && platform::millisecondsUntil(*goneAt, until) <= 0) {
      clock_.advanceTo(*goneAt);
      return {platform::ReadEnd::Failure, 0};
    }
    clock_.advanceTo(until);
    if (!byteInTime) return {platform::ReadEnd::Deadline, 0};
    moment = until;
  }
  std::size_t count = 0;
  // Takes every byte that has arrived, up to the buffer's size; later bytes stay queued.
  while (count < buffer.size() && arrivedBy(moment)) {
    buffer[count++] = arrivals_.front().byte;
    arrivals_.pop_front();
  }
  return {platform::ReadEnd::Bytes, count};
}

void ScriptedLine::write(std::span<const std::uint8_t> bytes) {
  Bytes frame(bytes.begin(), bytes.end());
  writes.push_back(frame);
  writeTimes.push_back(clock_.tickCount());
  // The echo is queued with no delay before any reply, so it comes first.
  if (echo) deliverIn(frame, 0);
  if (peer) {
    peer(frame);
  } else if (!script_.empty()) {
    auto reply = script_.front();
    script_.pop_front();
    if (reply) deliverIn(*reply, scriptDelayMs_);
  }
}

// Only bytes that have arrived are discarded; those still on the wire come in later.
void ScriptedLine::purgeReceive() {
  const std::uint32_t now = clock_.tickCount();
  while (!arrivals_.empty() && arrivals_.front().at <= now) arrivals_.pop_front();
}

ScriptedPort::ScriptedPort(ScriptedLine& line) : line_(line) { line_.events.push_back("open"); }
ScriptedPort::~ScriptedPort() { line_.events.push_back("close"); }

// A rate the driver does not know leaves the one in force, as drivers do.
bool ScriptedPort::configure(const platform::LineSettings& settings) {
  // On an unreadable line nothing changes and configuration fails.
  if (!line_.readable) return false;
  const std::uint32_t rate = line_.lineState.baudRate;
  line_.lineState = settings;
  // Other settings are kept even when the rate is refused. For example, with 9600 in force and
  // 12345 not in acceptedRates, the line stays at 9600 and false is returned.
  if (!line_.acceptedRates.count(settings.baudRate)) line_.lineState.baudRate = rate;
  return line_.lineState.baudRate == settings.baudRate;
}

std::uint32_t ScriptedPort::baudRate() { return line_.readable ? line_.lineState.baudRate : 0; }

bool ScriptedPort::setModemLine(platform::ModemLine line, bool on) {
  const char* name = line == platform::ModemLine::DTR ? "dtr" : "rts";
  line_.events.push_back(std::string(name) + (on ? "+" : "-"));
  return true;
}

bool ScriptedPort::purgeReceive() {
  line_.events.push_back("purge-rx");
  line_.purgeReceive();
  return true;
}

bool ScriptedPort::purgeTransmit() {
  line_.events.push_back("purge-tx");
  return true;
}

platform::ReadResult ScriptedPort::read(std::span<std::uint8_t> buffer, std::uint32_t deadline) {
  return line_.read(buffer, deadline);
}

platform::WriteEnd ScriptedPort::write(std::span<const std::uint8_t> bytes) {
  line_.events.push_back("write");
  line_.write(bytes);
  // The write fails when the line has gone by the time it finishes, including when the peer marked
  // it gone.
  return line_.isGone() ? platform::WriteEnd::Failure : platform::WriteEnd::Written;
}

void ScriptedPorts::attach(int comNumber, ScriptedLine& line) {
  lines_[comNumber] = &line;
  present.insert(comNumber);
}

bool ScriptedPorts::probe(int comNumber) {
  probes.push_back(comNumber);
  return present.count(comNumber) > 0;
}

platform::OpenFailure ScriptedPorts::checkWithoutOpening(int comNumber) {
  return present.count(comNumber) ? platform::OpenFailure::None : platform::OpenFailure::Gone;
}

platform::OpenResult ScriptedPorts::open(int comNumber) {
  opens.push_back(comNumber);
  // An absent port fails as Gone; a present port with no line attached fails with the configurable
  // refusal.
  if (!present.count(comNumber)) return {nullptr, platform::OpenFailure::Gone, {}};
  auto line = lines_.find(comNumber);
  if (line == lines_.end()) return {nullptr, refusal, "scripted"};
  return {std::make_unique<ScriptedPort>(*line->second), platform::OpenFailure::None, {}};
}

std::string ScriptedPorts::deviceName(int comNumber) {
  // The name is empty only when the number is neither attached nor present.
  return lines_.count(comNumber) || present.count(comNumber) ? "scripted" + std::to_string(comNumber) : "";
}

}  // namespace vortaboot::testing
