/*
 * Prints the `ports` listing either as tab-separated lines or as one JSON array. In the text form,
 * each adapter's description is built from its kind, USB ids, names, identities, driver and, only
 * for an unknown kind, the system's description. Every string a device reports passes through
 * `shown` first. The JSON form gives the same fields unaltered, except where dump replaces bytes
 * that are not UTF-8.
 */
#include "cli/ports_command.h"

#include <nlohmann/json.hpp>

#include "platform/port_identity.h"

namespace vortaboot::cli {
namespace {

using platform::PortKind;

// What a device reports about itself is shown, never obeyed: control
// characters (a tab, a line end, a terminal's escape) become '?'.
std::string shown(const std::string& text) {
  std::string safe = text;
  for (char& c : safe) {
    // Bytes from 0x80 up are left alone, so UTF-8 names stay intact. Only C0 controls and DEL
    // change, so "A\tB" becomes "A?B".
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return safe;
}

void add(std::string& text, const std::string& part) {
  // An empty part adds nothing, so a missing field leaves no stray ", ".
  if (!part.empty()) text += (text.empty() ? "" : ", ") + part;
}

std::string kindName(PortKind kind) {
  switch (kind) {
    case PortKind::UsbSerial:
      return "USB-адаптер";
    case PortKind::CdcAcm:
      return "USB CDC-ACM";
    case PortKind::Bluetooth:
      return "Bluetooth (сам не выбирается)";
    case PortKind::OnBoard:
      return "встроенный порт";
    case PortKind::PseudoTerminal:
      return "псевдотерминал";
    default:
      // Any other kind, Unknown among them, gets no name. The description then starts with the ids
      // or names.
      return "";
  }
}

std::string describe(const platform::ListedPort& port) {
  const platform::PortAdapter& adapter = port.adapter;
  std::string text = kindName(adapter.kind);
  // The ids appear only when a vendor id is known, as "vendor:product".
  if (!adapter.vendorId.empty()) text += (text.empty() ? "" : " ") + adapter.vendorId + ":" + adapter.productId;
  std::string names = shown(adapter.manufacturer);
  if (!adapter.product.empty()) names += (names.empty() ? "" : " ") + shown(adapter.product);
  if (!names.empty()) text += (text.empty() ? "" : " ") + names;
  // Identities are shown only for the two USB kinds.
  const bool usb = adapter.kind == PortKind::UsbSerial || adapter.kind == PortKind::CdcAcm;
  if (usb) add(text, shown(platform::IdentitiesOf(port)));
  if (!adapter.driver.empty()) add(text, "драйвер " + shown(adapter.driver));
  // The system's own description is used only when the kind could not be told, so it never repeats
  // a kind name.
  if (adapter.kind == PortKind::Unknown) add(text, shown(adapter.description));
  return text;
}

}  // namespace

void PrintPorts(const std::vector<platform::ListedPort>& ports, std::ostream& out) {
  for (const auto& port : ports) {
    out << "COM" << port.comNumber << '\t' << shown(port.device);
    if (!port.present) out << "\t(не найден или не последовательный порт)";
    const std::string description = describe(port);
    if (!description.empty()) out << '\t' << description;
    out << '\n';
  }
  // An empty list gives one note line rather than no output at all.
  if (ports.empty()) out << "COM-порты не найдены.\n";
}

void PrintPortsJson(const std::vector<platform::ListedPort>& ports, std::ostream& out) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& port : ports) {
    const platform::PortAdapter& adapter = port.adapter;
    list.push_back({
        {"com", port.comNumber},
        {"device", port.device},
        {"present", port.present},
        {"kind", platform::PortKindKey(adapter.kind)},
        {"vendor_id", adapter.vendorId},
        {"product_id", adapter.productId},
        {"manufacturer", adapter.manufacturer},
        {"product", adapter.product},
        {"serial_number", adapter.serialNumber},
        {"usb_path", adapter.usbLocation},
        {"driver", adapter.driver},
        {"description", adapter.description},
    });
  }
  // The dump is compact on one line. ensure_ascii is false, so non-ASCII text is kept as UTF-8.
  // The replace handler puts U+FFFD in place of invalid UTF-8 instead of letting dump throw.
  out << list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace vortaboot::cli
