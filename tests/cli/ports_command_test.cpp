// `ports` and the choice of port: what each line and object says of the
// adapter, and which port is taken when the command line names an adapter
// or nothing.

#include "cli/ports_command.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/port_choice.h"

namespace vortaboot::cli {
namespace {

using platform::ListedPort;
using platform::PortKind;

// Builds a present port whose device is "/dev/tty" plus the number. Only the kind, serial number
// and USB location of the adapter are set, and empty strings mean none.
ListedPort port(int com, PortKind kind, std::string serial = "", std::string location = "") {
  ListedPort listed{com, "/dev/tty" + std::to_string(com), true, {}};
  listed.adapter.kind = kind;
  listed.adapter.serialNumber = std::move(serial);
  listed.adapter.usbLocation = std::move(location);
  return listed;
}

std::vector<ListedPort> adapters() {
  // The adapter fields in order are kind, vendor id, product id, manufacturer, product, serial
  // number, USB path, driver and description, matching the JSON keys checked below.
  ListedPort ftdi{
      1,
      "/dev/ttyUSB0",
      true,
      {PortKind::UsbSerial, "0403", "6001", "FTDI", "FT232R USB UART", "A10KXYZ1", "1-2.3", "ftdi_sio", "", {}}};
  // A USB adapter with no serial number, to show how its absence is printed.
  ListedPort ch340{2,
                   "/dev/ttyUSB1",
                   true,
                   {PortKind::UsbSerial, "1a86", "7523", "", "USB Serial", "", "1-4", "ch341-uart", "", {}}};
  // present is false, so the line gets a fixed note instead of adapter details.
  ListedPort gone{3, "/home/u/file", false, {}};
  ListedPort uart{4, "/dev/ttyS0", true, {PortKind::OnBoard, "", "", "", "", "", "", "serial", "", {}}};
  ListedPort bluetooth{40, "/dev/rfcomm0", true, {PortKind::Bluetooth, "", "", "", "", "", "", "", "", {}}};
  // An Unknown kind with only a description; the line shows just that description.
  ListedPort wine{
      5, "\\Device\\Serial0", true, {PortKind::Unknown, "", "", "", "", "", "", "", "Communications Port", {}}};
  ListedPort pty{6, "/dev/pts/3", true, {PortKind::PseudoTerminal, "", "", "", "", "", "", "", "", {}}};
  // Seven ports, one for each way a line can read.
  return {ftdi, ch340, gone, uart, bluetooth, wine, pty};
}

TEST(PortsCommand, EachLineKeepsNumberAndDeviceFirstThenSaysWhatTheAdapterIs) {
  std::ostringstream out;
  PrintPorts(adapters(), out);
  // Each line is the COM name, a tab, the device, a tab, then the description. Lines keep the
  // input order, so COM40 comes before COM5.
  EXPECT_EQ(out.str(),
            "COM1\t/dev/ttyUSB0\tUSB-адаптер 0403:6001 FTDI FT232R USB UART, usb:A10KXYZ1, usb-path:1-2.3, "
            "драйвер ftdi_sio\n"
            "COM2\t/dev/ttyUSB1\tUSB-адаптер 1a86:7523 USB Serial, без серийного номера, usb-path:1-4, "
            "драйвер ch341-uart\n"
            "COM3\t/home/u/file\t(не найден или не последовательный порт)\n"
            "COM4\t/dev/ttyS0\tвстроенный порт, драйвер serial\n"
            "COM40\t/dev/rfcomm0\tBluetooth (сам не выбирается)\n"
            "COM5\t\\Device\\Serial0\tCommunications Port\n"
            "COM6\t/dev/pts/3\tпсевдотерминал\n");
  std::ostringstream none;
  PrintPorts({}, none);
  // An empty list prints one line saying no COM ports were found.
  EXPECT_EQ(none.str(), "COM-порты не найдены.\n");
}

// A device names itself: nothing it says may break a line or reach the
// terminal as a control sequence.
TEST(PortsCommand, WhatTheDeviceSaysIsShownNeverObeyed) {
  ListedPort evil{1,
                  "/dev/ttyUSB0",
                  true,
                  {PortKind::UsbSerial, "0403", "6001", "Evil\x1b[2J", "line\nbreak\ttab", "S\r1", "1-1", "x", "", {}}};
  std::ostringstream out;
  PrintPorts({evil}, out);
  // In the text output, the escape byte, newline, tab and carriage return from the device's
  // strings each become '?'. The line stays whole and sends no control sequence.
  EXPECT_EQ(out.str(),
            "COM1\t/dev/ttyUSB0\tUSB-адаптер 0403:6001 Evil?[2J line?break?tab, usb:S?1, usb-path:1-1, "
            "драйвер x\n");
  std::ostringstream json;
  PrintPortsJson({evil}, json);
  // The JSON holds the product string unchanged, and its serializer escapes the control bytes, so
  // no raw ESC byte appears in the output.
  EXPECT_EQ(nlohmann::json::parse(json.str())[0]["product"], "line\nbreak\ttab") << "JSON keeps it, escaped";
  EXPECT_EQ(json.str().find('\x1b'), std::string::npos);
}

TEST(PortsCommand, JsonHasOneObjectAPort) {
  std::ostringstream out;
  PrintPortsJson(adapters(), out);
  const auto json = nlohmann::json::parse(out.str());
  ASSERT_EQ(json.size(), 7u);
  // An adapter's empty fields still appear, as empty strings.
  EXPECT_EQ(json[0], (nlohmann::json{{"com", 1},
                                     {"device", "/dev/ttyUSB0"},
                                     {"present", true},
                                     {"kind", "usb-serial"},
                                     {"vendor_id", "0403"},
                                     {"product_id", "6001"},
                                     {"manufacturer", "FTDI"},
                                     {"product", "FT232R USB UART"},
                                     {"serial_number", "A10KXYZ1"},
                                     {"usb_path", "1-2.3"},
                                     {"driver", "ftdi_sio"},
                                     {"description", ""}}));
  EXPECT_EQ(json[2]["present"], false);
  std::vector<std::string> kinds;
  for (const auto& object : json) kinds.push_back(object["kind"]);
  // The absent port, with its default adapter, reports kind "unknown", as does the port with an
  // Unknown kind.
  EXPECT_EQ(kinds, (std::vector<std::string>{"usb-serial", "usb-serial", "unknown", "on-board", "bluetooth", "unknown",
                                             "pseudo-terminal"}));
  std::ostringstream none;
  PrintPortsJson({}, none);
  EXPECT_EQ(none.str(), "[]\n");
}

TEST(PortChoice, IdentitiesBecomeNumbersOrAreRefusedBeforeAnythingStarts) {
  const std::vector<ListedPort> listed{
      port(3, PortKind::UsbSerial, "A1", "1-2"), port(7, PortKind::UsbSerial, "B2", "1-3"),
      port(9, PortKind::UsbSerial, "0001", "2-1"), port(12, PortKind::UsbSerial, "0001", "2-2")};
  // A single identity that matches one port becomes that port's number, and the identity list is
  // emptied.
  const auto one = WithIdentitiesResolved(ParseCommandLine({"read-settings", "--port", "usb:B2"}), listed);
  EXPECT_EQ(one.port, 7);
  EXPECT_TRUE(one.ports.empty());
  EXPECT_TRUE(one.portIdentities.empty());

  const auto list =
      WithIdentitiesResolved(ParseCommandLine({"read-settings", "--port", "12,usb:A1,usb-path:1-3"}), listed);
  EXPECT_FALSE(list.port);
  EXPECT_EQ(list.ports, (std::vector<int>{12, 3, 7}));

  const auto numbers = ParseCommandLine({"read-settings", "--port", "5"});
  // With no identities the listed ports are not needed, so an empty list leaves port 5 as it is.
  EXPECT_EQ(WithIdentitiesResolved(numbers, {}).port, 5) << "numbers alone are left as they are";

  for (const auto& [text, said] : std::vector<std::pair<const char*, const char*>>{
           {"usb:C3", "usb:C3: такого адаптера нет; USB-адаптеры: COM3 (usb:A1, usb-path:1-2), COM7"},
           {"usb:0001", "usb:0001 подходит к нескольким портам: COM9 (usb:0001, usb-path:2-1), COM12"},
           {"usb:A1,usb-path:1-2", "usb-path:1-2 - это COM3, он уже указан"},
           {"3,usb:A1", "usb:A1 - это COM3, он уже указан"},
       }) {
    try {
      WithIdentitiesResolved(ParseCommandLine({"read-settings", "--port", text}), listed);
      ADD_FAILURE() << text << " was taken";
    } catch (const UsageError& error) {
      EXPECT_NE(std::string(error.what()).find(said), std::string::npos) << error.what();
    }
  }
}

// Bluetooth is never picked and on-board only when nothing else is present. A pseudo-terminal
// beats Bluetooth, an absent port is skipped, and an Unknown kind is not ranked below USB, so the
// lower number wins.
TEST(PortChoice, TheDefaultIsNeverBluetoothAndOnBoardOnlyWhenNothingElse) {
  using P = PortKind;
  ListedPort absent = port(1, P::UsbSerial);
  absent.present = false;
  for (const auto& [ports, chosen] : std::vector<std::pair<std::vector<ListedPort>, std::optional<int>>>{
           {{port(1, P::Bluetooth), port(2, P::OnBoard), port(5, P::UsbSerial)}, 5},
           {{port(1, P::OnBoard), port(3, P::Bluetooth), port(4, P::OnBoard)}, 1},
           {{port(1, P::Bluetooth), port(2, P::PseudoTerminal)}, 2},
           {{port(1, P::Unknown), port(2, P::UsbSerial)}, 1},  // Wine tells nothing: the lowest
           {{absent, port(2, P::CdcAcm)}, 2},
           {{port(1, P::Bluetooth)}, std::nullopt},
           {{}, std::nullopt},
       }) {
    EXPECT_EQ(platform::DefaultPort(ports), chosen)
        << ports.size() << " ports, first COM" << (ports.empty() ? 0 : ports[0].comNumber);
  }
}

}  // namespace
}  // namespace vortaboot::cli
