#pragma once
// The link's line settings in termios terms.

#include <termios.h>

#include <cstdint>

#include "platform/serial_port.h"

namespace vortaboot::platform {

// Raw mode, receiver on, modem control lines ignored, no flow control of
// either kind: the device has none, and a CTS wait or an XOFF left on the
// port by another program would stall every write.
void MakeRaw(termios& tio);
// Sets speed, character size, parity and stop bits; false when the speed
// has no termios code (the speed in force then stays).
bool ApplyLineSettings(termios& tio, const LineSettings& settings);
// Bits per second of the output speed; 0 when unknown.
std::uint32_t BaudRateOf(const termios& tio);

}  // namespace vortaboot::platform
