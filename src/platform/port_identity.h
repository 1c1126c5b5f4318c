#pragma once
// A port named by the adapter behind it rather than by its COM number,
// which changes when adapters are plugged in elsewhere: "usb:A10KXYZ1" (the
// adapter's serial number) or "usb-path:1-2.3" (the USB socket it sits in).

#include <optional>
#include <string>
#include <vector>

#include "platform/port_listing.h"

namespace vortaboot::platform {

struct PortIdentity {
  enum class By { SerialNumber, UsbLocation };
  By by = By::SerialNumber;
  std::string value;
};

// Nullopt when `text` is no identity; an identity with an empty value when
// it has the prefix and nothing after it.
std::optional<PortIdentity> ParsePortIdentity(const std::string& text);

// "usb:A10KXYZ1", "usb-path:1-2.3".
std::string IdentityText(const PortIdentity& identity);

// How `ports` names a port's adapter: its identities, or why it has none.
std::string IdentitiesOf(const ListedPort& port);

struct IdentityMatch {
  std::optional<int> comNumber;  // exactly one port matched
  std::string problem;           // otherwise, for the user, naming the candidates
};

// Serial numbers are matched regardless of case: Windows shows them in
// capitals whatever the adapter says.
IdentityMatch MatchPortIdentity(const std::vector<ListedPort>& ports, const PortIdentity& identity);

}  // namespace vortaboot::platform
