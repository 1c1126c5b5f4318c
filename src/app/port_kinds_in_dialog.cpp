/*
 * Wraps a LinkUi so that the port-choice list shows each COM port's adapter kind: choosePort
 * labels every item, then hands the labelled list and the unchanged selection to the wrapped
 * dialog.
 */
#include "app/port_kinds_in_dialog.h"

namespace vortaboot::app {
namespace {

// Short: the dialog's list is narrow.
const char* shortKindName(platform::PortKind kind) {
  switch (kind) {
    case platform::PortKind::UsbSerial:
      return " (USB)";
    case platform::PortKind::CdcAcm:
      return " (CDC-ACM)";
    case platform::PortKind::Bluetooth:
      return " (Bluetooth)";
    case platform::PortKind::OnBoard:
      return " (встроенный)";
    default:
      return "";
  }
}

}  // namespace

PortKindsInDialog::PortKindsInDialog(platform::LinkUi& ui, platform::PortProvider& ports,
                                     platform::AdapterLookup adapters)
    : ui_(ui), ports_(ports), adapters_(adapters) {}

std::optional<int> PortKindsInDialog::choosePort(const std::vector<std::string>& items, int selected) {
  std::vector<std::string> shown;
  for (const auto& item : items) shown.push_back(labelled(item));
  return ui_.choosePort(shown, selected);
}

// "COM7" -> "COM7 (Bluetooth)"; an item that names no port stays as it is.
std::string PortKindsInDialog::labelled(const std::string& item) {
  // Only "COM" followed by one to three digits is labelled; "COM" alone or "COM1234" passes
  // unchanged, and the limit keeps stoi within int.
  if (item.size() < 4 || item.compare(0, 3, "COM") != 0) return item;
  const std::string digits = item.substr(3);
  if (digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos) return item;
  const int comNumber = std::stoi(digits);
  // The adapter lookup gets the number and its device name; a kind with no short name adds
  // nothing.
  return item + shortKindName(adapters_(comNumber, ports_.deviceName(comNumber)).kind);
}

}  // namespace vortaboot::app
