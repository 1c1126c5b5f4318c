#include "platform/win32/win32_serial_port.h"

#include <mmsystem.h>

#include <algorithm>

#include "platform/stop_signals.h"
#include "platform/win32/comm_settings.h"
#include "platform/win32/win32_stop_event.h"
#include "platform/wire_time.h"

namespace vortaboot::platform {
namespace {

// A line that takes nothing for this long, beyond the frame's own time on
// the wire, is gone.
constexpr std::uint32_t kWriteBoundMs = 500;

// No time-outs at all: an overlapped read completes when its bytes have
// come, a write when the driver has taken them; every wait is our own.
constexpr COMMTIMEOUTS kWaitForTheCount{0, 0, 0, 0, 0};

DCB ToDcb(const win32::DcbFields& fields) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  dcb.BaudRate = fields.BaudRate;
  dcb.fBinary = fields.fBinary;
  dcb.fParity = fields.fParity;
  dcb.fOutxCtsFlow = fields.fOutxCtsFlow;
  dcb.fOutxDsrFlow = fields.fOutxDsrFlow;
  dcb.fDtrControl = fields.fDtrControl;
  dcb.fDsrSensitivity = fields.fDsrSensitivity;
  dcb.fTXContinueOnXoff = fields.fTXContinueOnXoff;
  dcb.fOutX = fields.fOutX;
  dcb.fInX = fields.fInX;
  dcb.fErrorChar = fields.fErrorChar;
  dcb.fNull = fields.fNull;
  dcb.fRtsControl = fields.fRtsControl;
  dcb.fAbortOnError = fields.fAbortOnError;
  dcb.XonLim = fields.XonLim;
  dcb.XoffLim = fields.XoffLim;
  dcb.ByteSize = fields.ByteSize;
  dcb.Parity = fields.Parity;
  dcb.StopBits = fields.StopBits;
  dcb.XonChar = fields.XonChar;
  dcb.XoffChar = fields.XoffChar;
  dcb.ErrorChar = fields.ErrorChar;
  dcb.EofChar = fields.EofChar;
  dcb.EvtChar = fields.EvtChar;
  return dcb;
}

// Errors a failed call left on the port would hold back the next one.
void ClearErrors(HANDLE handle) {
  DWORD errors = 0;
  ::ClearCommError(handle, &errors, nullptr);
}

bool DeviceGone(DWORD error) { return win32::ClassifyError(error) == win32::ErrorKind::DeviceGone; }

// Windows 11 ignores the 1 ms timer of a process whose window is minimized
// or hidden, which would stretch every pause of a job to 16 ms. Opting out
// keeps it; older systems, and Wine, have no such call and need none.
void KeepTheFineTimer() {
  struct ThrottlingState {
    ULONG Version;
    ULONG ControlMask;
    ULONG StateMask;
  };
  constexpr int kProcessPowerThrottling = 4;
  constexpr ULONG kIgnoreTimerResolution = 0x4;
  using SetInformation = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
  const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  const auto set =
      kernel
          ? reinterpret_cast<SetInformation>(reinterpret_cast<void*>(::GetProcAddress(kernel, "SetProcessInformation")))
          : nullptr;
  if (!set) return;
  ThrottlingState state{1, kIgnoreTimerResolution, 0};
  set(::GetCurrentProcess(), kProcessPowerThrottling, &state, sizeof state);
}

}  // namespace

std::wstring DevicePathOf(int comNumber) { return L"\\\\.\\COM" + std::to_wstring(comNumber); }

std::unique_ptr<Win32SerialPort> Win32SerialPort::open(int comNumber, DWORD& error, Clock& clock) {
  const HANDLE handle = ::CreateFileW(DevicePathOf(comNumber).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    error = ::GetLastError();
    return nullptr;
  }
  error = ERROR_SUCCESS;
  ::SetCommTimeouts(handle, const_cast<COMMTIMEOUTS*>(&kWaitForTheCount));
  return std::unique_ptr<Win32SerialPort>(new Win32SerialPort(handle, clock));
}

// A job holds the port open from start to end: the 1 ms system timer its
// pauses need is asked for as long, and given back with the port.
Win32SerialPort::Win32SerialPort(HANDLE handle, Clock& clock)
    : handle_(handle),
      readEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      writeEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      clock_(clock) {
  KeepTheFineTimer();
  ::timeBeginPeriod(1);
}

Win32SerialPort::~Win32SerialPort() {
  ::CancelIo(handle_);
  ::CloseHandle(handle_);
  ::CloseHandle(readEvent_);
  ::CloseHandle(writeEvent_);
  ::timeEndPeriod(1);
}

bool Win32SerialPort::configure(const LineSettings& settings) {
  DCB dcb = ToDcb(win32::LineDcb(settings));
  if (!::SetCommState(handle_, &dcb)) {
    ClearErrors(handle_);
    return false;
  }
  settings_ = settings;
  settings_.baudRate = baudRate();
  return true;
}

std::uint32_t Win32SerialPort::baudRate() {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  return ::GetCommState(handle_, &dcb) ? dcb.BaudRate : 0;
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

bool Win32SerialPort::purgeReceive() { return ::PurgeComm(handle_, PURGE_RXCLEAR) != 0; }

bool Win32SerialPort::purgeTransmit() { return ::PurgeComm(handle_, PURGE_TXCLEAR) != 0; }

// Milliseconds to wait for `deadline`: to the end of its millisecond, so
// the clock reads past it on waking; 0 once it has passed.
DWORD Win32SerialPort::waitTimeout(std::uint32_t deadline) const {
  const std::int32_t left = millisecondsUntil(deadline, clock_.tickCount());
  return left < 0 ? 0 : static_cast<DWORD>(left) + 1;
}

DWORD Win32SerialPort::bytesWaiting() {
  DWORD errors = 0;
  COMSTAT status{};
  return ::ClearCommError(handle_, &errors, &status) ? status.cbInQue : 0;
}

// Waits for a pending operation up to `waited`'s outcome; when it did not
// complete, cancels it and waits for the cancel, which may still find
// bytes transferred. The error it ended with, 0 for none; nothing counts
// as transferred from a device that is gone.
DWORD Win32SerialPort::completeOrCancel(OVERLAPPED& overlapped, DWORD& done, DWORD waited) {
  if (waited != WAIT_OBJECT_0) ::CancelIo(handle_);
  done = 0;
  if (::GetOverlappedResult(handle_, &overlapped, &done, TRUE)) return ERROR_SUCCESS;
  const DWORD error = ::GetLastError();
  ClearErrors(handle_);
  if (DeviceGone(error)) done = 0;
  return error;
}

ReadResult Win32SerialPort::finishRead(std::span<std::uint8_t> buffer, DWORD got) {
  // The first byte came alone; what arrived with it is taken at once.
  const ReadResult rest = takeWaiting(buffer.subspan(got));
  return {ReadEnd::Bytes, got + rest.count};
}

// Takes what the driver holds already, up to the room given; never waits.
ReadResult Win32SerialPort::takeWaiting(std::span<std::uint8_t> buffer) {
  const DWORD waiting = std::min<DWORD>(bytesWaiting(), static_cast<DWORD>(buffer.size()));
  if (waiting == 0) return {ReadEnd::Bytes, 0};
  OVERLAPPED overlapped{};
  overlapped.hEvent = readEvent_;
  ::ResetEvent(readEvent_);
  DWORD got = 0;
  if (!::ReadFile(handle_, buffer.data(), waiting, &got, &overlapped)) {
    if (::GetLastError() != ERROR_IO_PENDING) {
      ClearErrors(handle_);
      return {ReadEnd::Failure, 0};
    }
    // The bytes are there: this completes at once.
    completeOrCancel(overlapped, got, ::WaitForSingleObject(readEvent_, 1000));
  }
  return {ReadEnd::Bytes, got};
}

// One byte is asked for and waited on beside the stop event; the rest that
// came with it is taken without waiting.
ReadResult Win32SerialPort::read(std::span<std::uint8_t> buffer, std::uint32_t deadline) {
  const ReadResult waiting = takeWaiting(buffer);
  if (waiting.end == ReadEnd::Failure || waiting.count > 0) return waiting;
  OVERLAPPED overlapped{};
  overlapped.hEvent = readEvent_;
  ::ResetEvent(readEvent_);
  DWORD got = 0;
  if (::ReadFile(handle_, buffer.data(), 1, &got, &overlapped)) return finishRead(buffer, got);
  const DWORD error = ::GetLastError();
  if (error != ERROR_IO_PENDING) {
    ClearErrors(handle_);
    return {ReadEnd::Failure, 0};
  }
  for (;;) {
    const HANDLE events[2] = {readEvent_, win32::StopWakeEvent()};
    const DWORD waited = ::WaitForMultipleObjects(2, events, FALSE, waitTimeout(deadline));
    if (waited == WAIT_TIMEOUT && millisecondsUntil(deadline, clock_.tickCount()) >= 0) continue;
    completeOrCancel(overlapped, got, waited);
    if (got > 0) return finishRead(buffer, got);
    if (waited == WAIT_OBJECT_0) return {ReadEnd::Failure, 0};
    if (waited == WAIT_OBJECT_0 + 1) return {ReadEnd::Stop, 0};
    return {ReadEnd::Deadline, 0};
  }
}

// Bounded and cancellable: a device that stops taking data cannot hold the
// program. A first stop signal is left for the reads, which hand it to the
// program between frames; a second one abandons the write.
WriteEnd Win32SerialPort::write(std::span<const std::uint8_t> bytes) {
  const std::uint32_t deadline = clock_.tickCount() + kWriteBoundMs + WireTimeMs(bytes.size(), settings_);
  OVERLAPPED overlapped{};
  overlapped.hEvent = writeEvent_;
  ::ResetEvent(writeEvent_);
  DWORD written = 0;
  if (::WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &overlapped)) {
    return win32::WriteOutcome(ERROR_SUCCESS, false, written == bytes.size());
  }
  if (const DWORD error = ::GetLastError(); error != ERROR_IO_PENDING) {
    ClearErrors(handle_);
    return win32::WriteOutcome(error, false, false);
  }
  DWORD waited = WAIT_TIMEOUT;
  for (;;) {
    const HANDLE events[2] = {writeEvent_, win32::StopWakeEvent()};
    waited = ::WaitForMultipleObjects(2, events, FALSE, waitTimeout(deadline));
    if (waited == WAIT_OBJECT_0 + 1 && stopCount() < 2) {
      ::SetEvent(win32::StopWakeEvent());  // still the reads' to see
      waited = ::WaitForSingleObject(writeEvent_, waitTimeout(deadline));
    }
    if (waited != WAIT_TIMEOUT || millisecondsUntil(deadline, clock_.tickCount()) < 0) break;
  }
  const DWORD error = completeOrCancel(overlapped, written, waited);
  const bool completed = waited == WAIT_OBJECT_0;
  return win32::WriteOutcome(error, !completed, completed && written == bytes.size());
}

}  // namespace vortaboot::platform
