#include "platform/posix/sysfs_adapter.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace vortaboot::platform {
namespace fs = std::filesystem;

namespace {

// A USB device sits a few levels above its terminal: the interface, and for
// usb-serial drivers the port between them. Hubs lie above that.
constexpr int kLevelsToUsbDevice = 4;
constexpr std::size_t kLongestAttribute = 256;

// One attribute's first line, without the line end; empty when absent.
std::string attribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  if (line.size() > kLongestAttribute) line.resize(kLongestAttribute);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

std::string boundDriver(const fs::path& device) {
  std::error_code error;
  const fs::path driver = fs::canonical(device / "driver", error);
  return error ? std::string() : driver.filename().string();
}

// Since Linux 6.5 a UART's terminal hangs off the serial core's own "port"
// and "ctrl" devices; the driver that tells the user something is above them.
std::string driverOf(fs::path device) {
  std::string driver = boundDriver(device);
  for (int level = 0; level < 2 && (driver == "port" || driver == "ctrl"); ++level) {
    device = device.parent_path();
    driver = boundDriver(device);
  }
  return driver;
}

// The USB device at or above `start`: the first folder with a vendor ID.
fs::path usbDeviceAbove(fs::path start) {
  std::error_code error;
  for (int level = 0; level <= kLevelsToUsbDevice && start.has_relative_path(); ++level) {
    if (fs::exists(start / "idVendor", error)) return start;
    start = start.parent_path();
  }
  return {};
}

bool isBluetoothName(const std::string& ttyName) { return ttyName.rfind("rfcomm", 0) == 0; }

void describeUsbDevice(const fs::path& usb, PortAdapter& adapter) {
  adapter.vendorId = attribute(usb / "idVendor");
  adapter.productId = attribute(usb / "idProduct");
  adapter.manufacturer = attribute(usb / "manufacturer");
  adapter.product = attribute(usb / "product");
  adapter.serialNumber = attribute(usb / "serial");
  // The kernel names a USB device after its bus and port path: "1-2.3".
  adapter.usbLocation = usb.filename().string();
}

// FTDI chips take 1 to 255 ms.
constexpr std::uint32_t kLongestLatencyTimerMs = 255;

}  // namespace

std::optional<std::uint32_t> LatencyTimerOfTty(const fs::path& sysClassTty, const std::string& ttyName) {
  if (ttyName.empty()) return std::nullopt;
  const std::string text = attribute(sysClassTty / ttyName / "device" / "latency_timer");
  if (text.empty() || text.size() > 3 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return std::nullopt;
  }
  const auto ms = static_cast<std::uint32_t>(std::stoul(text));
  if (ms == 0 || ms > kLongestLatencyTimerMs) return std::nullopt;
  return ms;
}

PortAdapter describeTty(const fs::path& sysClassTty, const std::string& ttyName) {
  PortAdapter adapter;
  if (ttyName.empty()) return adapter;
  std::error_code error;
  const fs::path device = fs::canonical(sysClassTty / ttyName / "device", error);
  if (error) {
    // Bound at run time by rfcomm, with no device of its own in the tree.
    if (isBluetoothName(ttyName)) adapter.kind = PortKind::Bluetooth;
    return adapter;
  }
  adapter.driver = driverOf(device);
  if (const fs::path usb = usbDeviceAbove(device); !usb.empty()) {
    describeUsbDevice(usb, adapter);
    adapter.kind = adapter.driver == "cdc_acm" ? PortKind::CdcAcm : PortKind::UsbSerial;
  } else {
    adapter.kind = isBluetoothName(ttyName) ? PortKind::Bluetooth : PortKind::OnBoard;
  }
  return adapter;
}

}  // namespace vortaboot::platform
