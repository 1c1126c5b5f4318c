/*
 * Reads Windows device instance IDs and location paths as plain text. From them it takes the
 * vendor ID, product ID and serial number, the kind of port, a USB port path in Linux form, and an
 * FTDI latency timer. Each function treats malformed input as giving nothing: empty strings,
 * Unknown, or nullopt.
 */
#include "platform/windows_device_id.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace vortaboot::platform {
namespace {

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1) {
    parts.push_back(text.substr(start, at - start));
  }
  // The text after the last separator is always kept, so "a\b" gives two parts and "" gives one
  // empty part.
  parts.push_back(text.substr(start));
  return parts;
}

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool isHexId(const std::string& text) {
  // Only exactly four hex digits count, so "VID_04030" is rejected.
  return text.size() == 4 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// "VID_0403" -> "0403" when `field` is such a field.
void takeId(const std::string& field, const char* prefix, std::string& into) {
  const std::string name = prefix;
  // The prefix is compared without regard to case, and the ID is stored in lower case: "vid_0403"
  // and "VID_0403" both give "0403".
  if (upper(field.substr(0, name.size())) == name && isHexId(field.substr(name.size()))) {
    into = lower(field.substr(name.size()));
  }
}

std::string enumeratorOf(const std::string& instanceId) { return upper(instanceId.substr(0, instanceId.find('\\'))); }

}  // namespace

DeviceIdParts ParseInstanceId(const std::string& instanceId) {
  DeviceIdParts parts;
  const auto levels = split(instanceId, '\\');
  // Without a second level there are no fields to read, and the result stays empty.
  if (levels.size() < 2) return parts;
  const std::string enumerator = upper(levels[0]);
  // FTDI's bus driver joins the fields with '+' and puts the serial number,
  // with its channel letter appended, in the device part.
  const bool ftdiBus = enumerator == "FTDIBUS";
  const auto fields = split(levels[1], ftdiBus ? '+' : '&');
  for (const auto& field : fields) {
    takeId(field, "VID_", parts.vendorId);
    takeId(field, "PID_", parts.productId);
  }
  if (ftdiBus) {
    // For "A10KXYZ1A" the trailing channel letter is cut, giving "A10KXYZ1"; a one-character field
    // gives no serial number.
    if (fields.size() >= 3 && fields[2].size() > 1) parts.serialNumber = fields[2].substr(0, fields[2].size() - 1);
  } else if (enumerator == "USB" && levels.size() >= 3 && levels[2].find('&') == std::string::npos) {
    parts.serialNumber = levels[2];
  }
  return parts;
}

PortKind WindowsPortKind(const std::string& instanceId, const std::string& service) {
  const std::string enumerator = enumeratorOf(instanceId);
  const std::string driver = upper(service);
  // Checks run in order, so a Bluetooth enumerator or driver wins over a USB enumerator.
  if (enumerator == "BTHENUM" || driver == "BTHMODEM") return PortKind::Bluetooth;
  if (driver == "USBSER") return PortKind::CdcAcm;
  if (enumerator == "USB" || enumerator == "FTDIBUS") return PortKind::UsbSerial;
  if (enumerator == "ACPI" || driver == "SERIAL") return PortKind::OnBoard;
  return PortKind::Unknown;
}

// "USB(12)" -> 12 when the node is named `name`.
std::optional<unsigned> numberOfNode(const std::string& node, const std::string& name) {
  const auto open = node.find('(');
  // The name is compared in upper case, so "usb(2)" matches "USB".
  if (open == std::string::npos || node.back() != ')' || upper(node.substr(0, open)) != name) return std::nullopt;
  const std::string number = node.substr(open + 1, node.size() - open - 2);
  // At most three digits, which keeps std::stoul within range.
  if (number.empty() || number.size() > 3 ||
      !std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return std::nullopt;
  }
  return static_cast<unsigned>(std::stoul(number));
}

std::string UsbPathOfLocationPath(const std::string& locationPath) {
  std::string path;
  for (const auto& node : split(locationPath, '#')) {
    if (const auto root = numberOfNode(node, "USBROOT")) {
      // Example: "USBROOT(0)" starts the path "1-", and "USB(2)" then "USB(3)" extend it to
      // "1-2.3"; a second root starts the path again.
      path = std::to_string(*root + 1) + "-";
    } else if (path.empty()) {
      continue;  // the controller's own path, up to its root hub
    } else if (const auto port = numberOfNode(node, "USB")) {
      path += (path.back() == '-' ? "" : ".") + std::to_string(*port);
    } else if (numberOfNode(node, "USBMI")) {
      break;  // an interface of the device: the path ends at the device
    } else {
      return {};  // half a path could name another socket
    }
  }
  // A path still ending in '-' names only the root hub and gives nothing.
  return !path.empty() && path.back() != '-' ? path : std::string();
}

std::optional<int> FtdiLatencyTimer(const std::string& vendorId, std::optional<std::uint32_t> value) {
  constexpr std::uint32_t kLongestMs = 255;
  // A missing value, 0, or a value above 255 gives nothing, as does any vendor but 0403.
  if (lower(vendorId) != "0403" || !value || *value == 0 || *value > kLongestMs) return std::nullopt;
  return static_cast<int>(*value);
}

}  // namespace vortaboot::platform
