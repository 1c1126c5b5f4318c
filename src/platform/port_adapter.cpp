/*
 * Gives each port kind the fixed key written for it, with any other value, Unknown included,
 * reported as "unknown".
 */
#include "platform/port_adapter.h"

namespace vortaboot::platform {

const char* PortKindKey(PortKind kind) {
  switch (kind) {
    case PortKind::UsbSerial:
      return "usb-serial";
    case PortKind::CdcAcm:
      return "cdc-acm";
    case PortKind::Bluetooth:
      return "bluetooth";
    case PortKind::OnBoard:
      return "on-board";
    case PortKind::PseudoTerminal:
      return "pseudo-terminal";
    default:
      return "unknown";
  }
}

}  // namespace vortaboot::platform
