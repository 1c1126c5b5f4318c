/*
 * Builds ListedPort records from a port provider, attaching to each the adapter its lookup
 * returns. It also picks the port used when none is named. Records keep the order in which the
 * provider gives them.
 */
#include "platform/port_listing.h"

namespace vortaboot::platform {

std::vector<ListedPort> ListPorts(PortProvider& ports, int highest, AdapterLookup lookup) {
  std::vector<ListedPort> listed;
  for (auto& [n, device] : ports.mappedPorts(highest)) {
    PortAdapter adapter = lookup(n, device);
    // The lookup runs before the record is built, because device is moved into the record.
    listed.push_back({n, std::move(device), ports.probe(n), std::move(adapter)});
  }
  return listed;
}

std::vector<ListedPort> DescribePresentPorts(PortProvider& ports, const std::vector<int>& present,
                                             AdapterLookup lookup) {
  std::vector<ListedPort> listed;
  for (int n : present) {
    std::string device = ports.deviceName(n);
    PortAdapter adapter = lookup(n, device);
    listed.push_back({n, std::move(device), true, std::move(adapter)});
  }
  return listed;
}

std::optional<int> DefaultPort(const std::vector<ListedPort>& listed) {
  std::optional<int> onBoard;
  for (const auto& port : listed) {
    // Order decides "lowest". The first present port that is neither Bluetooth nor on-board wins;
    // the first on-board one is kept as a fallback. For example, [COM1 on-board, COM3 usb-serial]
    // gives 3, and [COM1 on-board] alone gives 1.
    if (!port.present || port.adapter.kind == PortKind::Bluetooth) continue;
    if (port.adapter.kind != PortKind::OnBoard) return port.comNumber;
    if (!onBoard) onBoard = port.comNumber;
  }
  return onBoard;
}

}  // namespace vortaboot::platform
