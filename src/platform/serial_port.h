#pragma once
// A narrow serial-port interface: what the link needs of an open COM port.
// Reads wait in the system until bytes come, a deadline passes or a stop
// signal arrives, so a job waiting for a slow line costs no processor time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vortaboot::platform {

enum class Parity : std::uint8_t { None, Odd, Even };

// The four line settings the link chooses; everything else about the line
// (flow control, error handling, the modem lines) the port sets itself.
struct LineSettings {
  std::uint32_t baudRate = 19200;
  std::uint8_t byteSize = 8;
  Parity parity = Parity::None;
  std::uint8_t stopBits = 2;  // 1 or 2
};

enum class ModemLine { DTR, RTS };

// Why a read returned.
enum class ReadEnd {
  Bytes,     // at least one byte was read
  Deadline,  // the clock passed the deadline with nothing read
  Stop,      // a stop signal arrived (see stop_signals.h); nothing was read
  Failure,   // the line failed (a device unplugged); nothing was read
};

struct ReadResult {
  ReadEnd end = ReadEnd::Deadline;
  std::size_t count = 0;
};

// Why a write returned.
enum class WriteEnd {
  Written,     // every byte was taken
  Incomplete,  // the line took not all within the bound, or a second stop signal abandoned it
  Failure,     // the line failed (a device unplugged)
};

// One open port. Destroying the object closes it.
class SerialPort {
 public:
  virtual ~SerialPort() = default;

  virtual bool configure(const LineSettings& settings) = 0;
  // The speed in force, as the driver reports it; 0 when it cannot say.
  virtual std::uint32_t baudRate() = 0;
  virtual bool setModemLine(ModemLine line, bool on) = 0;
  virtual bool purgeReceive() = 0;
  virtual bool purgeTransmit() = 0;

  // Reads what has arrived, up to buffer.size() bytes. With nothing there it
  // waits for the first byte until the platform clock (clock.h) reads past
  // `deadline`, or until a stop signal arrives, whichever comes first. A
  // byte that arrived by the deadline is read, never one after it.
  virtual ReadResult read(std::span<std::uint8_t> buffer, std::uint32_t deadline) = 0;

  // Writes all the bytes within a bound of about half a second plus their
  // time on the wire.
  virtual WriteEnd write(std::span<const std::uint8_t> bytes) = 0;

  // How long the USB adapter holds received bytes before passing them on
  // (its latency timer) while the port is open, where the system tells it.
  virtual std::optional<std::uint32_t> latencyTimerMs() const { return std::nullopt; }
};

// Why a port could not be opened, in the terms the user can act on.
enum class OpenFailure {
  None,
  Gone,              // no such device: unplugged, or never there
  PermissionDenied,  // the user may not open it for reading and writing
  Busy,              // another program holds it
  NotATerminal,      // what COMn stands for is no serial device
  Other,             // see OpenResult::systemError
};

struct OpenResult {
  std::unique_ptr<SerialPort> port;  // null when it could not be opened
  OpenFailure failure = OpenFailure::None;
  std::string systemError;  // the system's own words for the failure
};

// The COM ports and the devices behind them.
class PortProvider {
 public:
  virtual ~PortProvider() = default;

  // True when COMn stands for a serial device right now. Opens nothing: an
  // open can reset the device behind the port and disturb whoever holds it,
  // so whether the port is free is learnt only when a job opens it.
  virtual bool probe(int comNumber) = 0;
  // What can be told, without opening COMn, of why opening it would fail:
  // Gone, NotATerminal or PermissionDenied; None when nothing is seen to
  // stand in the way. Busy shows only when the port is opened.
  virtual OpenFailure checkWithoutOpening(int comNumber) = 0;
  // Opens COMn exclusively for reading and writing, flow control off.
  virtual OpenResult open(int comNumber) = 0;
  // The device COMn stands for, for listings and messages; empty when unmapped.
  virtual std::string deviceName(int comNumber) = 0;
  // COM1 to COM`highest` that stand for a device, with its name as
  // deviceName gives it, in increasing number. One look at the system for
  // them all: asking port by port would look as many times.
  virtual std::vector<std::pair<int, std::string>> mappedPorts(int highest);
};

std::unique_ptr<PortProvider> makeSystemPortProvider();

}  // namespace vortaboot::platform
