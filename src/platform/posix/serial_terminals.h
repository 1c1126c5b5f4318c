#pragma once
// Whether a path names a serial terminal, judged without opening it: opening
// a serial device raises DTR and RTS, which resets boards wired to them, and
// opening some other device (a watchdog, say) does worse.

#include <filesystem>

namespace vortaboot::platform {

// True when `device` (links followed) is a character device whose numbers
// belong to a serial or pseudo-terminal driver in the kernel's list of
// terminal drivers, `driversList` (/proc/tty/drivers on Linux). Without that
// list, any character device counts.
bool isSerialTerminal(const std::filesystem::path& device,
                      const std::filesystem::path& driversList = "/proc/tty/drivers");

}  // namespace vortaboot::platform
