// The Windows port's line state and error meanings, as plain values.

#include "platform/win32/comm_settings.h"

#include <gtest/gtest.h>

namespace vortaboot::platform::win32 {
namespace {

// Whatever another program left in the port, the fields that would drop,
// replace or hold back bytes are off.
TEST(LineDcb, EveryFieldIsSetForARawBinaryLine) {
  const DcbFields dcb = LineDcb({19200, 8, Parity::None, 2});
  EXPECT_EQ(dcb.BaudRate, 19200u);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.Parity, kNoParity);
  EXPECT_EQ(dcb.StopBits, kTwoStopBits);
  EXPECT_EQ(dcb.fBinary, 1u);
  EXPECT_EQ(dcb.fParity, 0u) << "no parity checking";
  EXPECT_EQ(dcb.fNull, 0u) << "0x00 bytes are data";
  EXPECT_EQ(dcb.fErrorChar, 0u) << "no byte replaced on a parity error";
  EXPECT_EQ(dcb.fAbortOnError, 0u) << "a framing error must not stop every later read";
  EXPECT_EQ(dcb.fOutxCtsFlow + dcb.fOutxDsrFlow + dcb.fDsrSensitivity + dcb.fOutX + dcb.fInX, 0u);
  EXPECT_EQ(dcb.fRtsControl, kRtsControlDisable) << "RTS is ours to raise for each send";
  EXPECT_EQ(dcb.fDtrControl, kDtrControlEnable);
  EXPECT_EQ(dcb.EvtChar, 0);
}

TEST(LineDcb, LineSettingsMapToTheWindowsCodes) {
  struct Case {
    LineSettings settings;
    std::uint8_t parity;
    std::uint8_t stopBits;
  };
  for (const auto& c : {Case{{9600, 7, Parity::Odd, 1}, kOddParity, kOneStopBit},
                        Case{{115200, 8, Parity::Even, 2}, kEvenParity, kTwoStopBits},
                        Case{{19200, 8, Parity::None, 1}, kNoParity, kOneStopBit}}) {
    const DcbFields dcb = LineDcb(c.settings);
    EXPECT_EQ(dcb.BaudRate, c.settings.baudRate);
    EXPECT_EQ(dcb.ByteSize, c.settings.byteSize);
    EXPECT_EQ(dcb.Parity, c.parity) << c.settings.baudRate;
    EXPECT_EQ(dcb.StopBits, c.stopBits) << c.settings.baudRate;
  }
}

TEST(Win32Errors, MeaningOfEachCode) {
  struct Case {
    std::uint32_t code;
    ErrorKind kind;
  };
  for (auto [code, kind] :
       {Case{997, ErrorKind::Pending}, Case{995, ErrorKind::Cancelled}, Case{22, ErrorKind::DeviceGone},
        Case{31, ErrorKind::DeviceGone}, Case{1617, ErrorKind::DeviceGone}, Case{1167, ErrorKind::DeviceGone},
        Case{5, ErrorKind::DeviceGone}, Case{87, ErrorKind::Other}}) {
    EXPECT_EQ(ClassifyError(code), kind) << code;
  }
  struct OpenCase {
    std::uint32_t code;
    OpenFailure failure;
  };
  for (auto [code, failure] :
       {OpenCase{2, OpenFailure::Gone}, OpenCase{3, OpenFailure::Gone}, OpenCase{5, OpenFailure::Busy},
        OpenCase{32, OpenFailure::Busy}, OpenCase{87, OpenFailure::Other}}) {
    EXPECT_EQ(OpenFailureOf(code), failure) << code;
  }
}

// A write that ends in an error the removed device leaves, or in an abort
// we did not ask for, is a line that failed; one we cancelled ourselves at
// its bound, or one that went short, is only incomplete.
TEST(Win32Errors, HowAWriteEnded) {
  struct Case {
    std::uint32_t error;
    bool cancelledByUs;
    bool allWritten;
    WriteEnd end;
  };
  for (const auto& c : {Case{0, false, true, WriteEnd::Written}, Case{0, false, false, WriteEnd::Incomplete},
                        Case{995, true, false, WriteEnd::Incomplete}, Case{995, false, false, WriteEnd::Failure},
                        Case{1617, false, false, WriteEnd::Failure}, Case{22, true, false, WriteEnd::Failure},
                        Case{5, false, false, WriteEnd::Failure}, Case{31, false, false, WriteEnd::Failure},
                        Case{87, false, false, WriteEnd::Incomplete}}) {
    EXPECT_EQ(WriteOutcome(c.error, c.cancelledByUs, c.allWritten), c.end)
        << c.error << (c.cancelledByUs ? " cancelled by us" : "") << (c.allWritten ? " all written" : "");
  }
}

}  // namespace
}  // namespace vortaboot::platform::win32
