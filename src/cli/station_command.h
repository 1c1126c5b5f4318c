#pragma once
// vortaboot-cli station: a production station serving every device put on
// any of its slots, each slot on its own, until stopped.

#include <ostream>

#include "cli/command_line.h"
#include "platform/serial_port.h"

namespace vortaboot::cli {

// 0 when every device served passed (a station ends by being stopped), 1
// when one or more failed, 2 when the station could not start.
int RunStation(const CommandLine& line, platform::PortProvider& ports, std::ostream& out, std::ostream& err);

}  // namespace vortaboot::cli
