#pragma once
// `ports`: each COM number that stands for a device, and what stands
// behind it.

#include <ostream>
#include <vector>

#include "platform/port_listing.h"

namespace vortaboot::cli {

// One line a port: "COMn<TAB>DEVICE", a tab and a note when no serial
// device is there now, then a tab and what the adapter is, when known.
void PrintPorts(const std::vector<platform::ListedPort>& ports, std::ostream& out);

// The same as a JSON array, one object a port.
void PrintPortsJson(const std::vector<platform::ListedPort>& ports, std::ostream& out);

}  // namespace vortaboot::cli
