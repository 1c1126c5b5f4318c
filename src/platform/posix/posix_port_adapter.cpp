/*
 * Classifies a serial device: a node in a pts folder is a pseudo-terminal, and any other node is
 * described by describeTty from the tty folder, by its node name.
 */
#include "platform/port_adapter.h"

#include "platform/posix/port_map.h"
#include "platform/posix/sysfs_adapter.h"

namespace vortaboot::platform {

// Links (a ports-folder entry, /dev/serial/by-id) are followed to the node.
PortAdapter describeAdapter(int, const std::string& device) {
  if (device.empty()) return {};
  std::error_code error;
  std::filesystem::path node = std::filesystem::canonical(device, error);
  // If the path cannot be resolved, the given name is used as it stands.
  if (error) node = device;
  if (node.parent_path().filename() == "pts") {
    PortAdapter pseudoTerminal;
    pseudoTerminal.kind = PortKind::PseudoTerminal;
    return pseudoTerminal;
  }
  return describeTty(portLocationsFromEnvironment().sysTtyFolder, node.filename().string());
}

}  // namespace vortaboot::platform
