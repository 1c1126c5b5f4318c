#pragma once
// The COM ports the system has, each with what stands behind it.

#include <optional>
#include <string>
#include <vector>

#include "platform/port_adapter.h"
#include "platform/serial_port.h"

namespace vortaboot::platform {

struct ListedPort {
  int comNumber = 0;
  std::string device;    // as the port provider names it
  bool present = false;  // the provider's probe: a serial device is there now
  PortAdapter adapter;
};

using AdapterLookup = PortAdapter (*)(int comNumber, const std::string& device);

// COM1 to COM`highest` that stand for a device, in increasing number;
// opens none of them.
std::vector<ListedPort> ListPorts(PortProvider& ports, int highest, AdapterLookup lookup = describeAdapter);

// The same for ports already found present, without probing them again.
std::vector<ListedPort> DescribePresentPorts(PortProvider& ports, const std::vector<int>& present,
                                             AdapterLookup lookup = describeAdapter);

// The port taken when none is named: the lowest present one that is not
// Bluetooth (those open slowly or block) and, when there is another, not
// on-board (rarely the device). Nullopt when none is left.
std::optional<int> DefaultPort(const std::vector<ListedPort>& listed);

}  // namespace vortaboot::platform
