/*
 * Supplies the default mappedPorts, which asks deviceName for every number from 1 to highest and
 * keeps the mapped ones.
 */
#include "platform/serial_port.h"

namespace vortaboot::platform {

std::vector<std::pair<int, std::string>> PortProvider::mappedPorts(int highest) {
  std::vector<std::pair<int, std::string>> mapped;
  for (int n = 1; n <= highest; ++n) {
    std::string device = deviceName(n);
    if (!device.empty()) mapped.emplace_back(n, std::move(device));
  }
  return mapped;
}

}  // namespace vortaboot::platform
