/*
 * Turns the port's line settings into a complete device control block and sorts Windows error
 * codes by what the port does about them. LineDcb fills every field, taking only speed, byte size,
 * parity and stop bits from LineSettings. ClassifyError feeds WriteOutcome; OpenFailureOf reads
 * open errors on its own terms.
 */
#include "platform/win32/comm_settings.h"

namespace vortaboot::platform::win32 {
namespace {

// Win32 error codes, by their winerror.h names.
constexpr std::uint32_t kFileNotFound = 2;
constexpr std::uint32_t kPathNotFound = 3;
constexpr std::uint32_t kAccessDenied = 5;
constexpr std::uint32_t kInvalidHandle = 6;
constexpr std::uint32_t kBadCommand = 22;
constexpr std::uint32_t kGenFailure = 31;
constexpr std::uint32_t kSharingViolation = 32;
constexpr std::uint32_t kBadUnit = 20;
constexpr std::uint32_t kNotReady = 21;
constexpr std::uint32_t kOperationAborted = 995;
constexpr std::uint32_t kIoPending = 997;
constexpr std::uint32_t kDeviceRemoved = 1617;
constexpr std::uint32_t kNoSuchDevice = 433;  // ERROR_NO_SUCH_DEVICE
constexpr std::uint32_t kDeviceNotConnected = 1167;

std::uint8_t parityCode(Parity parity) {
  switch (parity) {
    case Parity::Odd:
      return kOddParity;
    case Parity::Even:
      return kEvenParity;
    // Any other parity value, including one outside the enum, gives kNoParity.
    default:
      return kNoParity;
  }
}

}  // namespace

DcbFields LineDcb(const LineSettings& settings) {
  DcbFields dcb;
  dcb.BaudRate = settings.baudRate;
  dcb.fBinary = 1;
  dcb.fParity = 0;
  dcb.fOutxCtsFlow = 0;
  dcb.fOutxDsrFlow = 0;
  dcb.fDtrControl = kDtrControlEnable;
  dcb.fDsrSensitivity = 0;
  dcb.fTXContinueOnXoff = 1;
  dcb.fOutX = 0;
  dcb.fInX = 0;
  dcb.fErrorChar = 0;
  dcb.fNull = 0;
  dcb.fRtsControl = kRtsControlDisable;
  dcb.fAbortOnError = 0;
  dcb.XonLim = 0;
  dcb.XoffLim = 0;
  dcb.ByteSize = settings.byteSize;
  dcb.Parity = parityCode(settings.parity);
  // Only exactly 2 gives two stop bits; 0, 1 or any other count gives one.
  dcb.StopBits = settings.stopBits == 2 ? kTwoStopBits : kOneStopBit;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  dcb.ErrorChar = 0;
  dcb.EofChar = 0;
  dcb.EvtChar = 0;
  return dcb;
}

ErrorKind ClassifyError(std::uint32_t error) {
  switch (error) {
    case kIoPending:
      return ErrorKind::Pending;
    case kOperationAborted:
      return ErrorKind::Cancelled;
    case kInvalidHandle:
    case kBadUnit:
    case kNotReady:
    case kBadCommand:
    case kGenFailure:
    // Access denied counts as a gone device here, while OpenFailureOf reads the same code as Busy.
    case kAccessDenied:
    case kNoSuchDevice:
    case kDeviceNotConnected:
    case kDeviceRemoved:
      return ErrorKind::DeviceGone;
    default:
      return ErrorKind::Other;
  }
}

WriteEnd WriteOutcome(std::uint32_t error, bool cancelledByUs, bool allWritten) {
  switch (ClassifyError(error)) {
    case ErrorKind::DeviceGone:
      return WriteEnd::Failure;
    case ErrorKind::Cancelled:
      // Our own CancelIo leaves the write incomplete; an abort we did not ask for means the device
      // is going.
      return cancelledByUs ? WriteEnd::Incomplete : WriteEnd::Failure;
    default:
      break;
  }
  // Pending and Other land here: error 0 with every byte written gives Written, while error 0 with
  // bytes left, or error 32 with all written, gives Incomplete.
  return error == 0 && allWritten ? WriteEnd::Written : WriteEnd::Incomplete;
}

OpenFailure OpenFailureOf(std::uint32_t error) {
  switch (error) {
    case kFileNotFound:
    case kPathNotFound:
      return OpenFailure::Gone;
    case kAccessDenied:
    case kSharingViolation:
      return OpenFailure::Busy;
    default:
      return OpenFailure::Other;
  }
}

}  // namespace vortaboot::platform::win32
