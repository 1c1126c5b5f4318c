#pragma once
// A simulated serial line on virtual time: it records what the program does
// to the port and delivers bytes at the moments a script or a peer asks.
//
// Reading follows the real port: the bytes whose moment has come are
// returned; otherwise the read moves virtual time on to the next byte, a
// scripted stop signal or just past the deadline, whichever comes first.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/serial_port.h"
#include "virtual_clock.h"

namespace vortaboot::testing {

using Bytes = std::vector<std::uint8_t>;

class ScriptedLine {
 public:
  explicit ScriptedLine(VirtualClock& clock) : clock_(clock) {}

  // Bytes arriving at `at`, then one every `gapMs` milliseconds.
  void deliver(const Bytes& bytes, std::uint32_t at, std::uint32_t gapMs = 0);
  // Bytes arriving `delayMs` from now.
  void deliverIn(const Bytes& bytes, std::uint32_t delayMs, std::uint32_t gapMs = 0);

  // Replies given in turn to the frames written (echo excluded); nullopt is
  // a frame left unanswered. Used when no peer is set.
  void scriptReplies(std::vector<std::optional<Bytes>> replies, std::uint32_t delayMs = 5);
  // Called with every frame written, at the moment of writing.
  std::function<void(const Bytes&)> peer;
  // An RS-485 line returns every frame written right away.
  bool echo = false;

  // What the program did.
  std::vector<Bytes> writes;
  std::vector<std::uint32_t> writeTimes;
  std::vector<std::string> events;  // "open", "close", "purge-rx", "rts+", ...
  platform::LineSettings lineState{9600, 8, platform::Parity::None, 1};
  std::set<std::uint32_t> acceptedRates{9600, 19200, 38400, 57600, 115200};
  bool readable = true;  // false: the line state cannot be read or written
  bool gone = false;     // true: the device was unplugged, reads and writes fail
  // The moment the device goes (a cable pulled): a read waiting then fails
  // there, and so does everything after it.
  std::optional<std::uint32_t> goneAt;
  bool isGone() const;
  std::optional<std::uint32_t> latencyTimerMs;  // what an open port says of its adapter
  // Stop signals, as the port's wait would see them, at these moments.
  void stopAt(std::uint32_t moment) { stops_.insert(moment); }
  // The deadline of every read, in order, and the room it offered.
  std::vector<std::uint32_t> readDeadlines;
  std::vector<std::size_t> readSizes;

  // Used by ScriptedPort.
  platform::ReadResult read(std::span<std::uint8_t> buffer, std::uint32_t deadline);
  void write(std::span<const std::uint8_t> bytes);
  void purgeReceive();
  std::size_t pending() const { return arrivals_.size(); }
  VirtualClock& clock() { return clock_; }

 private:
  struct Arrival {
    std::uint32_t at;
    std::uint8_t byte;
  };
  VirtualClock& clock_;
  bool arrivedBy(std::uint32_t moment) const;
  std::optional<std::uint32_t> stopBy(std::uint32_t moment) const;

  std::deque<Arrival> arrivals_;
  std::set<std::uint32_t> stops_;
  std::deque<std::optional<Bytes>> script_;
  std::uint32_t scriptDelayMs_ = 5;
};

// An open handle on a ScriptedLine.
class ScriptedPort : public platform::SerialPort {
 public:
  explicit ScriptedPort(ScriptedLine& line);
  ~ScriptedPort() override;
  bool configure(const platform::LineSettings& settings) override;
  std::uint32_t baudRate() override;
  bool setModemLine(platform::ModemLine line, bool on) override;
  bool purgeReceive() override;
  bool purgeTransmit() override;
  platform::ReadResult read(std::span<std::uint8_t> buffer, std::uint32_t deadline) override;
  platform::WriteEnd write(std::span<const std::uint8_t> bytes) override;
  std::optional<std::uint32_t> latencyTimerMs() const override { return line_.latencyTimerMs; }

 private:
  ScriptedLine& line_;
};

// COM ports backed by scripted lines. A port listed as present but without
// a line can be probed but not opened: `refusal` says why (by default,
// another program holds it).
class ScriptedPorts : public platform::PortProvider {
 public:
  void attach(int comNumber, ScriptedLine& line);
  std::set<int> present;
  platform::OpenFailure refusal = platform::OpenFailure::Busy;

  bool probe(int comNumber) override;
  platform::OpenFailure checkWithoutOpening(int comNumber) override;
  platform::OpenResult open(int comNumber) override;
  std::string deviceName(int comNumber) override;

  std::vector<int> probes;
  std::vector<int> opens;

 private:
  std::map<int, ScriptedLine*> lines_;
};

}  // namespace vortaboot::testing
