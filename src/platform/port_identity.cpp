/*
 * Parses, prints and resolves port identities: an adapter's serial number after "usb:" or its USB
 * location after "usb-path:". MatchPortIdentity walks the listed ports once, collecting those that
 * match and those with any USB identity. The result becomes either the one COM number or a message
 * for the user naming the candidates, each described through IdentitiesOf.
 */
#include "platform/port_identity.h"

#include <algorithm>
#include <cctype>

namespace vortaboot::platform {
namespace {

constexpr const char* kSerialPrefix = "usb:";
constexpr const char* kLocationPrefix = "usb-path:";

// Each byte is folded as ASCII. The lengths are compared first, so std::equal never reads past the
// end of b.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// An empty adapter field never matches, so an identity with an empty value finds no port.
// Locations must match exactly; only serial numbers ignore case.
bool matches(const ListedPort& port, const PortIdentity& identity) {
  if (identity.by == PortIdentity::By::SerialNumber) {
    return !port.adapter.serialNumber.empty() && sameIgnoringCase(port.adapter.serialNumber, identity.value);
  }
  return !port.adapter.usbLocation.empty() && port.adapter.usbLocation == identity.value;
}

std::string listed(const std::vector<const ListedPort*>& ports) {
  std::string text;
  for (const ListedPort* port : ports) {
    text += (text.empty() ? "" : ", ") + ("COM" + std::to_string(port->comNumber)) + " (" + IdentitiesOf(*port) + ")";
  }
  return text;
}

}  // namespace

std::optional<PortIdentity> ParsePortIdentity(const std::string& text) {
  for (const auto& [prefix, by] : {std::pair{kLocationPrefix, PortIdentity::By::UsbLocation},
                                   std::pair{kSerialPrefix, PortIdentity::By::SerialNumber}}) {
    const std::string start = prefix;
    // The prefixes are case-sensitive. A text shorter than a prefix compares unequal rather than
    // failing.
    if (text.compare(0, start.size(), start) == 0) return PortIdentity{by, text.substr(start.size())};
  }
  return std::nullopt;
}

std::string IdentityText(const PortIdentity& identity) {
  return (identity.by == PortIdentity::By::SerialNumber ? kSerialPrefix : kLocationPrefix) + identity.value;
}

std::string IdentitiesOf(const ListedPort& port) {
  const PortAdapter& adapter = port.adapter;
  std::string text;
  if (!adapter.serialNumber.empty()) text = kSerialPrefix + adapter.serialNumber;
  if (!adapter.usbLocation.empty()) text += (text.empty() ? "" : ", ") + (kLocationPrefix + adapter.usbLocation);
  // A port with only a location is marked as lacking a serial number ahead of it. A port with
  // neither identity is reported as not USB.
  if (adapter.serialNumber.empty() && !adapter.usbLocation.empty()) text = "без серийного номера, " + text;
  return text.empty() ? "не USB" : text;
}

IdentityMatch MatchPortIdentity(const std::vector<ListedPort>& ports, const PortIdentity& identity) {
  std::vector<const ListedPort*> found, usb;
  for (const auto& port : ports) {
    if (matches(port, identity)) found.push_back(&port);
    // Every port with either identity is collected, matched or not, so the not-found message can
    // list what is plugged in.
    if (!port.adapter.usbLocation.empty() || !port.adapter.serialNumber.empty()) usb.push_back(&port);
  }
  const std::string name = IdentityText(identity);
  // For example, ports whose serial numbers are "a1" and "A1" both match "usb:A1", and the user is
  // asked to be more precise.
  if (found.size() == 1) return {found.front()->comNumber, {}};
  if (found.size() > 1) {
    return {std::nullopt, name + " подходит к нескольким портам: " + listed(found) +
                              "; укажите адаптер точнее (см. vortaboot-cli ports)"};
  }
  return {std::nullopt, name + ": такого адаптера нет; USB-адаптеры: " + (usb.empty() ? "нет" : listed(usb)) +
                            " (см. vortaboot-cli ports)"};
}

}  // namespace vortaboot::platform
