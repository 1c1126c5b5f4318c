#pragma once
// Reading Windows' device identifiers as text, so that what a port is can be
// worked out and tested on any system.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/port_adapter.h"

namespace vortaboot::platform {

// The vendor and product IDs and serial number in a device instance ID:
// "USB\VID_0403&PID_6001\A10KXYZ1", "FTDIBUS\VID_0403+PID_6001+A10KXYZ1A\0000".
// An instance part with '&' in it was made up by Windows for a device with
// no serial number (a CH340, say), and gives none.
struct DeviceIdParts {
  std::string vendorId;  // lower case, as USB descriptors are shown elsewhere
  std::string productId;
  std::string serialNumber;
};
DeviceIdParts ParseInstanceId(const std::string& instanceId);

// The kind of port, from its instance ID and the driver's service name.
PortKind WindowsPortKind(const std::string& instanceId, const std::string& service);

// The USB port path in a location path, in the form Linux gives it:
// "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(3)" -> "1-2.3". The bus is the
// root hub's number within its controller plus one; empty when the path
// holds no USB root.
std::string UsbPathOfLocationPath(const std::string& locationPath);

// The latency timer FTDI's driver keeps in the port's "LatencyTimer" value
// (`value`, nothing when there is none): 1 to 255 ms. Nothing for another
// vendor's adapter or a value no FTDI chip takes.
std::optional<int> FtdiLatencyTimer(const std::string& vendorId, std::optional<std::uint32_t> value);

}  // namespace vortaboot::platform
