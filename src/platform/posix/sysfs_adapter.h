#pragma once
// What the kernel's device tree says about a terminal: for a USB adapter the
// USB device above it, for any other port its driver. Only reads files in
// the tree; the terminal itself is never opened.

#include <filesystem>
#include <string>

#include "platform/port_adapter.h"

namespace vortaboot::platform {

// Describes the terminal `ttyName` ("ttyUSB0") listed in `sysClassTty`
// (/sys/class/tty on Linux).
PortAdapter describeTty(const std::filesystem::path& sysClassTty, const std::string& ttyName);

}  // namespace vortaboot::platform
