#pragma once
// The line state a Windows COM port is given, and what its errors mean,
// as plain values: built and tested without the Windows headers.
//
// Every field of the device control block is set here. Nothing is kept
// from whatever program used the port before: a null-stripping or
// abort-on-error flag left behind would drop the 0x00 bytes of our frames
// or fail every read after one framing error.

#include <cstdint>

#include "platform/serial_port.h"

namespace vortaboot::platform::win32 {

// The DCB's fields by their Windows names; the flag fields hold 0 or 1,
// the control modes and codes the Windows values.
struct DcbFields {
  std::uint32_t BaudRate = 0;
  std::uint32_t fBinary = 1;
  std::uint32_t fParity = 0;
  std::uint32_t fOutxCtsFlow = 0;
  std::uint32_t fOutxDsrFlow = 0;
  std::uint32_t fDtrControl = 0;
  std::uint32_t fDsrSensitivity = 0;
  std::uint32_t fTXContinueOnXoff = 0;
  std::uint32_t fOutX = 0;
  std::uint32_t fInX = 0;
  std::uint32_t fErrorChar = 0;
  std::uint32_t fNull = 0;
  std::uint32_t fRtsControl = 0;
  std::uint32_t fAbortOnError = 0;
  std::uint16_t XonLim = 0;
  std::uint16_t XoffLim = 0;
  std::uint8_t ByteSize = 8;
  std::uint8_t Parity = 0;
  std::uint8_t StopBits = 0;
  char XonChar = 0;
  char XoffChar = 0;
  char ErrorChar = 0;
  char EofChar = 0;
  char EvtChar = 0;
};

// The Windows codes the fields above take.
inline constexpr std::uint32_t kDtrControlEnable = 1;   // DTR_CONTROL_ENABLE
inline constexpr std::uint32_t kRtsControlDisable = 0;  // RTS_CONTROL_DISABLE
inline constexpr std::uint8_t kNoParity = 0, kOddParity = 1, kEvenParity = 2;
inline constexpr std::uint8_t kOneStopBit = 0, kTwoStopBits = 2;

// Binary, no parity checking, no flow control of either kind, no byte
// stripped or replaced, no abort on error; DTR raised at open, RTS low
// and left to EscapeCommFunction, which the RS-485 sends drive.
DcbFields LineDcb(const LineSettings& settings);

// What a failed Windows call's error code means to the port.
enum class ErrorKind {
  Pending,     // ERROR_IO_PENDING: the overlapped call goes on
  Cancelled,   // ERROR_OPERATION_ABORTED: our own CancelIo
  DeviceGone,  // the adapter was unplugged or its driver stopped
  Other,
};
ErrorKind ClassifyError(std::uint32_t error);

// How a write ended, from the error its call or its completion reported (0
// for none), whether our own CancelIo ended it, and whether every byte went.
// An abort we did not ask for is the system's, as it tears down the I/O of
// a device being removed.
WriteEnd WriteOutcome(std::uint32_t error, bool cancelledByUs, bool allWritten);

// Why a port could not be opened. A COM port held by another program is
// refused with "access denied".
OpenFailure OpenFailureOf(std::uint32_t error);

}  // namespace vortaboot::platform::win32
