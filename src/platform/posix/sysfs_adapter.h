#pragma once
// What the kernel's device tree says about a terminal: for a USB adapter the
// USB device above it, for any other port its driver. Only reads files in
// the tree; the terminal itself is never opened.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/port_adapter.h"

namespace vortaboot::platform {

// Describes the terminal `ttyName` ("ttyUSB0") listed in `sysClassTty`
// (/sys/class/tty on Linux).
PortAdapter describeTty(const std::filesystem::path& sysClassTty, const std::string& ttyName);

// The latency timer of the adapter behind `ttyName`, in milliseconds, as its
// driver shows it (ftdi_sio's "latency_timer", which reads 1 while low
// latency is on); nothing where the driver shows none.
std::optional<std::uint32_t> LatencyTimerOfTty(const std::filesystem::path& sysClassTty, const std::string& ttyName);

}  // namespace vortaboot::platform
