#include "platform/win32/win32_serial_port.h"

#include <mmsystem.h>

#include <algorithm>
#include <string>

namespace vortaboot::platform {
namespace {

// A read returns at once with what has arrived; with nothing there it waits
// up to about 1 ms for the first byte, so polling loops keep their timing
// without spinning a core.
constexpr COMMTIMEOUTS kReadWhatHasArrived{MAXDWORD, MAXDWORD, 1, 0, 0};

// A line left in handshake mode by another program would hold our frames
// back until the device raised CTS or DSR, which it never does, and would
// take RTS out of our hands.
void TurnFlowControlOff(HANDLE handle) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!::GetCommState(handle, &dcb)) return;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  if (dcb.fRtsControl == RTS_CONTROL_HANDSHAKE || dcb.fRtsControl == RTS_CONTROL_TOGGLE) {
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
  }
  if (dcb.fDtrControl == DTR_CONTROL_HANDSHAKE) dcb.fDtrControl = DTR_CONTROL_DISABLE;
  ::SetCommState(handle, &dcb);
}

}  // namespace

std::wstring DevicePathOf(int comNumber) { return L"\\\\.\\COM" + std::to_wstring(comNumber); }

std::unique_ptr<Win32SerialPort> Win32SerialPort::open(int comNumber, DWORD& error) {
  const HANDLE handle = ::CreateFileW(DevicePathOf(comNumber).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    error = ::GetLastError();
    return nullptr;
  }
  error = ERROR_SUCCESS;
  TurnFlowControlOff(handle);
  return std::unique_ptr<Win32SerialPort>(new Win32SerialPort(handle));
}

// A job holds the port open from start to end: the 1 ms system timer it
// needs for its sleeps is asked for as long, and given back with the port.
Win32SerialPort::Win32SerialPort(HANDLE handle) : handle_(handle) { ::timeBeginPeriod(1); }

Win32SerialPort::~Win32SerialPort() {
  ::CloseHandle(handle_);
  ::timeEndPeriod(1);
}

bool Win32SerialPort::setQueueSizes(std::size_t input, std::size_t output) {
  return ::SetupComm(handle_, static_cast<DWORD>(input), static_cast<DWORD>(output)) != 0;
}

bool Win32SerialPort::getLineState(LineState& state) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!::GetCommState(handle_, &dcb)) return false;
  state.baudRate = dcb.BaudRate;
  state.byteSize = dcb.ByteSize;
  state.parity = dcb.Parity;
  state.stopBits = dcb.StopBits;
  baudRate_ = dcb.BaudRate;
  return true;
}

// The link's codes for parity and stop bits are the DCB's own. Every other
// field of the DCB keeps what the driver reported.
bool Win32SerialPort::setLineState(const LineState& state) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!::GetCommState(handle_, &dcb)) return false;
  dcb.BaudRate = state.baudRate;
  dcb.ByteSize = state.byteSize;
  dcb.Parity = state.parity;
  dcb.StopBits = state.stopBits;
  return ::SetCommState(handle_, &dcb) != 0;
}

// "Return at once" taken literally would have the receive loops spin a core;
// the millisecond's wait for a first byte is what they expect of a port.
bool Win32SerialPort::setTimeouts(const Timeouts& wanted) {
  const bool returnAtOnce = wanted.readInterval == kNoWait && wanted.readTotalMultiplier == 0 &&
                            wanted.readTotalConstant == 0;
  COMMTIMEOUTS timeouts{wanted.readInterval, wanted.readTotalMultiplier, wanted.readTotalConstant,
                        wanted.writeTotalMultiplier, wanted.writeTotalConstant};
  if (returnAtOnce) {
    timeouts.ReadIntervalTimeout = kReadWhatHasArrived.ReadIntervalTimeout;
    timeouts.ReadTotalTimeoutMultiplier = kReadWhatHasArrived.ReadTotalTimeoutMultiplier;
    timeouts.ReadTotalTimeoutConstant = kReadWhatHasArrived.ReadTotalTimeoutConstant;
  }
  return ::SetCommTimeouts(handle_, &timeouts) != 0;
}

bool Win32SerialPort::setModemLine(ModemLine line, bool on) {
  DWORD function = 0;
  if (line == ModemLine::DTR) {
    function = on ? SETDTR : CLRDTR;
  } else {
    function = on ? SETRTS : CLRRTS;
  }
  return ::EscapeCommFunction(handle_, function) != 0;
}

bool Win32SerialPort::purgeReceive() {
  receivedCount_ = receivedNext_ = expected_ = 0;
  return ::PurgeComm(handle_, PURGE_RXCLEAR) != 0;
}

bool Win32SerialPort::purgeTransmit() { return ::PurgeComm(handle_, PURGE_TXCLEAR) != 0; }

// True when the bytes still expected take at least a millisecond on the
// wire (10 bits a byte at the least), so that the last of them cannot
// arrive during a millisecond's pause.
bool Win32SerialPort::expectedOutlastsAPause() const {
  return baudRate_ != 0 && expected_ * 10 * 1000 >= baudRate_ + 10 * 1000;
}

void Win32SerialPort::expectBytes(std::size_t count) {
  expected_ = count;
  lastReadGotBytes_ = true;
}

// Each read is a round trip to the system's server under Wine, so while the
// rest of a frame is on its way the port sleeps through most of it at once
// instead of a millisecond at a time. It wakes a millisecond before the last
// byte can arrive (10 bits a byte at the least), and after a read that found
// nothing it falls back to single milliseconds, so a stalled line is noticed
// as soon as before. The stretch is bounded so the window stays responsive.
DWORD Win32SerialPort::pauseBeforeRead() const {
  constexpr std::uint64_t kLongestPauseMs = 25;
  if (!lastReadGotBytes_) return 1;
  const std::uint64_t restMs = static_cast<std::uint64_t>(expected_) * 10 * 1000 / baudRate_;
  return static_cast<DWORD>(std::clamp<std::uint64_t>(restMs - 1, 1, kLongestPauseMs));
}

// Wine's driver returns from a read only when the buffer is full or the line
// has been silent for the read's time-out, which would hold every frame's
// last byte back by a millisecond. Asking for no more than the frame still
// owes (one byte while no frame is under way) returns it as it arrives; a
// Windows driver returns what has arrived either way.
DWORD Win32SerialPort::bytesToAskFor() const {
  return static_cast<DWORD>(std::clamp<std::size_t>(expected_, 1, received_.size()));
}

// Takes what has arrived of the frame under way, waiting up to about a
// millisecond for the first byte. While the rest of a frame outlasts a
// millisecond, sleeping it through first costs no time and wakes the process
// once for several bytes.
bool Win32SerialPort::fillReceived() {
  if (expectedOutlastsAPause()) ::Sleep(pauseBeforeRead());
  DWORD got = 0;
  lastReadGotBytes_ = ::ReadFile(handle_, received_.data(), bytesToAskFor(), &got, nullptr) && got > 0;
  if (!lastReadGotBytes_) return false;
  receivedCount_ = got;
  receivedNext_ = 0;
  return true;
}

std::size_t Win32SerialPort::readByte(std::uint8_t& byte) {
  if (receivedNext_ == receivedCount_ && !fillReceived()) return 0;
  byte = received_[receivedNext_++];
  if (expected_ > 0) --expected_;
  return 1;
}

bool Win32SerialPort::write(const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    DWORD written = 0;
    if (!::WriteFile(handle_, data, static_cast<DWORD>(size), &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

}  // namespace vortaboot::platform
