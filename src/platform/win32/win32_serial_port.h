#pragma once
// SerialPort over a Win32 COM device handle opened for overlapped I/O. Reads
// and writes wait in WaitForMultipleObjects beside the stop event, so no
// driver's idea of a "return at once" time-out can make them spin.

#include <windows.h>

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/serial_port.h"

namespace vortaboot::platform {

class Win32SerialPort : public SerialPort {
 public:
  // Opens COMn exclusively for overlapped reading and writing; nullptr,
  // with the system's error code in `error`, when it cannot be opened.
  static std::unique_ptr<Win32SerialPort> open(int comNumber, DWORD& error, Clock& clock = systemClock());
  ~Win32SerialPort() override;

  Win32SerialPort(const Win32SerialPort&) = delete;
  Win32SerialPort& operator=(const Win32SerialPort&) = delete;

  bool configure(const LineSettings& settings) override;
  std::uint32_t baudRate() override;
  bool setModemLine(ModemLine line, bool on) override;
  bool purgeReceive() override;
  bool purgeTransmit() override;
  ReadResult read(std::span<std::uint8_t> buffer, std::uint32_t deadline) override;
  WriteEnd write(std::span<const std::uint8_t> bytes) override;

 private:
  Win32SerialPort(HANDLE handle, Clock& clock);
  DWORD waitTimeout(std::uint32_t deadline) const;
  DWORD bytesWaiting();
  ReadResult takeWaiting(std::span<std::uint8_t> buffer);
  ReadResult finishRead(std::span<std::uint8_t> buffer, DWORD got);
  DWORD completeOrCancel(OVERLAPPED& overlapped, DWORD& done, DWORD waited);

  HANDLE handle_;
  HANDLE readEvent_;
  HANDLE writeEvent_;
  Clock& clock_;
  LineSettings settings_;
};

// "\\.\COMn": the form that reaches every port number, COM10 and above included.
std::wstring DevicePathOf(int comNumber);

}  // namespace vortaboot::platform
