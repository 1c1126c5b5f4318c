#pragma once
// SerialPort over a Win32 COM device handle.

#include <windows.h>

#include <array>
#include <memory>

#include "platform/serial_port.h"

namespace vortaboot::platform {

class Win32SerialPort : public SerialPort {
 public:
  // Opens COMn exclusively for synchronous reading and writing; nullptr,
  // with the system's error code in `error`, when it cannot be opened.
  static std::unique_ptr<Win32SerialPort> open(int comNumber, DWORD& error);
  ~Win32SerialPort() override;

  Win32SerialPort(const Win32SerialPort&) = delete;
  Win32SerialPort& operator=(const Win32SerialPort&) = delete;

  bool setQueueSizes(std::size_t input, std::size_t output) override;
  bool getLineState(LineState& state) override;
  bool setLineState(const LineState& state) override;
  bool setTimeouts(const Timeouts& timeouts) override;
  bool setModemLine(ModemLine line, bool on) override;
  bool purgeReceive() override;
  bool purgeTransmit() override;
  std::size_t readByte(std::uint8_t& byte) override;
  void expectBytes(std::size_t count) override;
  bool write(const std::uint8_t* data, std::size_t size) override;

 private:
  explicit Win32SerialPort(HANDLE handle);
  bool fillReceived();
  bool expectedOutlastsAPause() const;
  DWORD pauseBeforeRead() const;
  DWORD bytesToAskFor() const;

  HANDLE handle_;
  // Bytes taken from the driver but not yet handed out: one read call
  // serves a burst, which keeps the processor idle at line speed.
  std::array<std::uint8_t, 256> received_{};
  std::size_t receivedCount_ = 0;
  std::size_t receivedNext_ = 0;
  std::size_t expected_ = 0;  // bytes still to come of the frame being read
  bool lastReadGotBytes_ = false;
  std::uint32_t baudRate_ = 0;
};

// "\\.\COMn": the form that reaches every port number, COM10 and above included.
std::wstring DevicePathOf(int comNumber);

}  // namespace vortaboot::platform
