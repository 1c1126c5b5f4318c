/*
 * Keeps the link's COM port. ScanPorts probes the mapped ports into PortAvailable, and OpenPort
 * takes the asked port or falls back to the first available one, then opens it and applies the
 * line settings, DTR and a receive purge. Each setter stores its value and reapplies all four
 * settings to an open port, taking back the rate the driver accepted. The port number is loaded
 * from and saved to the settings file under SectionName.
 */
#include "link/qv_rs_base.h"

#include <string>
#include <vector>

#include "link/link_messages.h"
#include "platform/ini_file.h"

namespace vortaboot::link {

TQV_RS_Base::TQV_RS_Base(const LinkEnvironment& environment) : environment_(environment) {
  // With no port found the constructor leaves PortNumber at 0 and the line settings at their
  // defaults, after telling the user.
  if (ScanPorts() == 0) {
    environment_.ui.showError(message::kNoFreePort);
    return;
  }
  PortNumber = FirstAvailablePort();
  BaudRate = 115200;
  ByteSize = 8;
  Parity = 0;
  StopBits = 2;
  SectionName = "RS232Base";
}

TQV_RS_Base::~TQV_RS_Base() { PortHandle.reset(); }

bool TQV_RS_Base::PortExists(int n) { return environment_.ports.probe(n); }

int TQV_RS_Base::ScanPorts() {
  PortHandle.reset();
  PortAvailable.fill(false);
  int found = 0;
  // Only ports the environment reports as mapped are probed; all others stay false from the fill
  // above.
  for (const auto& mapped : environment_.ports.mappedPorts(kPortCount)) {
    PortAvailable[mapped.first] = PortExists(mapped.first);
    if (PortAvailable[mapped.first]) ++found;
  }
  return found;
}

int TQV_RS_Base::FirstAvailablePort() const {
  for (int n = 1; n <= kPortCount; ++n) {
    if (PortAvailable[n]) return n;
  }
  return 0;
}

void TQV_RS_Base::OpenPort(int n) {
  OpenError.clear();
  PortLatencyMs.reset();
  // A number of 0 or less clears the last error and latency but leaves any open port as it was.
  if (n <= 0) return;
  lineLost_ = false;
  PortNumber = n;
  // An unknown or vanished port falls back to the lowest available one: asking for COM9 when only
  // COM3 and COM5 were found opens COM3.
  if (n > kPortCount || !PortAvailable[n]) PortNumber = FirstAvailablePort();
  if (PortNumber == 0) {
    environment_.ui.showError(message::kNoFreePort);
    return;
  }
  ClosePort();
  auto opened = environment_.ports.open(PortNumber);
  PortHandle = std::move(opened.port);
  if (!PortHandle) {
    OpenError = message::PortNotOpened(PortNumber, environment_.ports.deviceName(PortNumber), opened);
    return;
  }
  PortLatencyMs = PortHandle->latencyTimerMs();
  // Reapplying the stored rate configures the freshly opened port with all four settings.
  SetBaudRate(BaudRate);
  SetDTR();
  PortHandle->purgeReceive();
}

void TQV_RS_Base::ClosePort() { PortHandle.reset(); }

void TQV_RS_Base::SetPortOpen(bool open) {
  if (open) {
    OpenPort(PortNumber);
  } else {
    ClosePort();
  }
}

platform::LineSettings TQV_RS_Base::lineSettings() const {
  platform::LineSettings settings;
  settings.baudRate = BaudRate;
  settings.byteSize = ByteSize;
  settings.parity = Parity == 1 ? platform::Parity::Odd : Parity == 2 ? platform::Parity::Even : platform::Parity::None;
  settings.stopBits = StopBits == 0 ? 1 : 2;
  return settings;
}

// The port takes the four settings together; the rate it reports back is
// the one the driver accepted.
void TQV_RS_Base::applyLineSettings() {
  if (!PortHandle) return;
  PortHandle->configure(lineSettings());
  const std::uint32_t accepted = PortHandle->baudRate();
  // A reported 0 keeps the rate that was asked for.
  if (accepted != 0) BaudRate = accepted;
}

void TQV_RS_Base::SetBaudRate(std::uint32_t rate) {
  BaudRate = rate;
  applyLineSettings();
}

void TQV_RS_Base::SetByteSize(std::uint8_t value) {
  ByteSize = value;
  applyLineSettings();
}

void TQV_RS_Base::SetParity(std::uint8_t value) {
  Parity = value;
  applyLineSettings();
}

void TQV_RS_Base::SetStopBits(std::uint8_t value) {
  StopBits = value;
  applyLineSettings();
}

void TQV_RS_Base::setModemLine(platform::ModemLine line, bool on) {
  if (PortHandle) PortHandle->setModemLine(line, on);
}

void TQV_RS_Base::SetDTR() { setModemLine(platform::ModemLine::DTR, true); }
void TQV_RS_Base::SetRTS() { setModemLine(platform::ModemLine::RTS, true); }
void TQV_RS_Base::ClearRTS() { setModemLine(platform::ModemLine::RTS, false); }

void TQV_RS_Base::LoadFromIni(platform::IniFile& file) {
  TQVBaseInterface::LoadFromIni(file);
  OpenPort(file.ReadInteger(SectionName, "Port", PortNumber));
}

void TQV_RS_Base::SaveToIni(platform::IniFile& file) {
  TQVBaseInterface::SaveToIni(file);
  file.WriteInteger(SectionName, "Port", PortNumber);
}

// Shows the port-number dialog over the available ports; returns the chosen
// port, or the current one when cancelled or confirmed with nothing chosen.
int TQV_RS_Base::chooseFromAvailablePorts() {
  std::vector<std::string> items;
  int selected = -1;
  for (int n = 1; n <= kPortCount; ++n) {
    if (!PortAvailable[n]) continue;
    if (n == PortNumber) selected = static_cast<int>(items.size());
    items.push_back("COM" + std::to_string(n));
  }
  const auto choice = environment_.ui.choosePort(items, selected);
  if (!choice || *choice < 0 || *choice >= static_cast<int>(items.size())) return PortNumber;
  // Items are "COM" plus the number, so the text after the first three characters is the port
  // number.
  return std::stoi(items[*choice].substr(3));
}

void TQV_RS_Base::SelectPort() {
  PortHandle.reset();
  // Rescanning first lets ports attached since the last scan be offered.
  if (ScanPorts() == 0) {
    environment_.ui.showError(message::kNoFreePort);
    return;
  }
  PortNumber = chooseFromAvailablePorts();
  ClosePort();
  OpenPort(PortNumber);
}

}  // namespace vortaboot::link
