#pragma once
// What stands behind a COM port: the kind of port and, for a USB adapter,
// who made it, its serial number and the USB socket it sits in. Learnt from
// the system's device tables; no port is opened to find out.

#include <optional>
#include <string>

namespace vortaboot::platform {

enum class PortKind {
  Unknown,
  UsbSerial,       // a USB-to-serial chip with its own driver: FTDI, CH340, CP210x
  CdcAcm,          // a USB device of the communications class
  Bluetooth,       // a serial profile over Bluetooth: opens slowly or blocks
  OnBoard,         // a UART on the main board, rarely the device wanted
  PseudoTerminal,  // a program playing a device
};

struct PortAdapter {
  PortKind kind = PortKind::Unknown;
  std::string vendorId;  // four hex digits, lower case: "0403"
  std::string productId;
  std::string manufacturer;
  std::string product;
  std::string serialNumber;  // empty when the adapter has none
  std::string usbLocation;   // bus and port path: "1-2.3"
  std::string driver;        // "ftdi_sio", "cdc_acm", "serial"; on Windows the driver's service
  std::string description;   // the system's own name for the port, where it has one
  // The latency timer the driver keeps for the adapter, where the system
  // tells it without opening the port (Windows' FTDI driver, in the registry).
  std::optional<int> latencyTimerMs;
};

// The kind's name in `ports --json`: "usb-serial", "cdc-acm", ...
const char* PortKindKey(PortKind kind);

// What stands behind COMn, which stands for `device` (as the port provider
// names it); a port the system knows nothing about gives a bare record.
PortAdapter describeAdapter(int comNumber, const std::string& device);

}  // namespace vortaboot::platform
