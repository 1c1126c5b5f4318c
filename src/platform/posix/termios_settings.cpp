/*
 * Translates LineSettings into termios flags. MakeRaw sets raw mode with flow control off,
 * ApplyLineSettings fills in speed, size, parity and stop bits, and BaudRateOf maps the output
 * speed code back to bits per second through the same table.
 */
#include "platform/posix/termios_settings.h"

#include <utility>

namespace vortaboot::platform {
namespace {

// Only the speeds in this table can be set or reported; any other rate leaves the current speed in
// force.
constexpr std::pair<std::uint32_t, speed_t> kSpeeds[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

bool speedCode(std::uint32_t rate, speed_t& code) {
  for (auto [bits, value] : kSpeeds) {
    if (bits == rate) {
      code = value;
      return true;
    }
  }
  return false;
}

tcflag_t sizeFlag(std::uint8_t byteSize) {
  switch (byteSize) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    default:
      // Any other size, including 8, gives CS8.
      return CS8;
  }
}

tcflag_t parityFlags(Parity parity) {
  switch (parity) {
    case Parity::Odd:
      return PARENB | PARODD;
    case Parity::Even:
      return PARENB;
    default:
      return 0;
  }
}

}  // namespace

void MakeRaw(termios& tio) {
  ::cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cflag &= ~CRTSCTS;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  // With VMIN and VTIME both 0, read returns at once, with zero bytes when nothing has arrived.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
}

bool ApplyLineSettings(termios& tio, const LineSettings& settings) {
  speed_t code{};
  const bool known = speedCode(settings.baudRate, code);
  if (known) {
    ::cfsetispeed(&tio, code);
    ::cfsetospeed(&tio, code);
  }
  tio.c_cflag = (tio.c_cflag & ~CSIZE) | sizeFlag(settings.byteSize);
  // CMSPAR is cleared as well, so mark or space parity left on the port by another program does
  // not survive.
  tio.c_cflag = (tio.c_cflag & ~(PARENB | PARODD | CMSPAR)) | parityFlags(settings.parity);
  if (settings.stopBits == 2) {
    tio.c_cflag |= CSTOPB;
  } else {
    tio.c_cflag &= ~CSTOPB;
  }
  return known;
}

std::uint32_t BaudRateOf(const termios& tio) {
  const speed_t code = ::cfgetospeed(&tio);
  for (auto [bits, value] : kSpeeds) {
    if (value == code) return bits;
  }
  return 0;
}

}  // namespace vortaboot::platform
