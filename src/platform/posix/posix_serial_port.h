#pragma once
// SerialPort over a termios file descriptor. Reads and writes wait in poll,
// beside the stop signals' descriptor.

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/clock.h"
#include "platform/serial_port.h"

namespace vortaboot::platform {

class PosixSerialPort : public SerialPort {
 public:
  // Opens `device` exclusively for reading and writing in raw mode, flow
  // control off; otherwise says why it could not. Deadlines are read on `clock`.
  static OpenResult open(const std::filesystem::path& device, Clock& clock = systemClock());
  ~PosixSerialPort() override;

  PosixSerialPort(const PosixSerialPort&) = delete;
  PosixSerialPort& operator=(const PosixSerialPort&) = delete;

  bool configure(const LineSettings& settings) override;
  std::uint32_t baudRate() override;
  bool setModemLine(ModemLine line, bool on) override;
  bool purgeReceive() override;
  bool purgeTransmit() override;
  ReadResult read(std::span<std::uint8_t> buffer, std::uint32_t deadline) override;
  WriteEnd write(std::span<const std::uint8_t> bytes) override;
  std::optional<std::uint32_t> latencyTimerMs() const override { return latencyTimerMs_; }

 private:
  PosixSerialPort(int fd, Clock& clock) : fd_(fd), clock_(clock) {}
  WriteEnd waitUntilWritable(std::uint32_t deadline, bool& watchStops);

  int fd_;
  Clock& clock_;
  LineSettings settings_;
  std::optional<int> flagsBeforeLowLatency_;  // set when low latency was asked for and granted
  std::optional<std::uint32_t> latencyTimerMs_;
};

}  // namespace vortaboot::platform
