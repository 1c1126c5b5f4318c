// What stands behind each terminal, read from fake device trees laid out as
// the kernel lays out /sys, and adapters found by serial number or socket.

#include "platform/posix/sysfs_adapter.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/port_identity.h"
#include "platform/pseudo_terminal.h"
#include "temp_folder.h"

namespace vortaboot::platform {
namespace {

namespace fs = std::filesystem;

// Attributes written into a USB device's folder. An empty field leaves its file out, because write
// skips empty text.
struct UsbDevice {
  std::string location;  // "1-2.3"; the bus's root hub is usbN
  std::string vendorId, productId, manufacturer, product, serial;
};

// A device tree with a hub, two FT232R, a CH340 without serial number, two
// CP2102 clones sharing one, a CDC-ACM board, an on-board UART and a
// Bluetooth link.
class FakeSysfs {
 public:
  // The hub at 1-2 is made first, and the FT232R adapters at 1-2.3 and 1-2.4 nest inside its
  // folder. The CH340 has an empty manufacturer and serial, so those two files do not exist for
  // it.
  FakeSysfs() {
    usb({"1-2", "05e3", "0610", "GenesysLogic", "USB2.1 Hub", "HUB0001"});
    usbSerial("ttyUSB0", {"1-2.3", "0403", "6001", "FTDI", "FT232R USB UART", "A10KXYZ1"}, "ftdi_sio");
    usbSerial("ttyUSB1", {"1-2.4", "0403", "6001", "FTDI", "FT232R USB UART", "A10KXYZ2"}, "ftdi_sio");
    usbSerial("ttyUSB2", {"1-4", "1a86", "7523", "", "USB Serial", ""}, "ch341-uart");
    usbSerial("ttyUSB3", {"2-1", "10c4", "ea60", "Silicon Labs", "CP2102 USB to UART Bridge Controller", "0001"},
              "cp210x");
    usbSerial("ttyUSB4", {"2-2", "10c4", "ea60", "Silicon Labs", "CP2102 USB to UART Bridge Controller", "0001"},
              "cp210x");
    acm("ttyACM0", {"1-5", "2e8a", "000a", "Raspberry Pi", "Pico", "E6614864D3"});
    // ttyS0 hangs off a pnp device whose driver is serial. ttyS1 hangs off the serial-base port,
    // two levels below the platform device that carries serial8250, and the test expects
    // serial8250 as ttyS1's driver.
    onBoard("ttyS0", devices() / "pnp0" / "00:04", "serial");
    // Since Linux 6.5: platform device, then the serial core's controller and port.
    const fs::path platformUart = devices() / "platform" / "serial8250";
    driver(platformUart, "platform", "serial8250");
    driver(platformUart / "serial8250:0", "serial-base", "ctrl");
    onBoard("ttyS1", platformUart / "serial8250:0" / "serial8250:0.1", "port");
    // rfcomm0 gets only a class entry under devices/virtual, with no device link, and the test
    // expects it to read as Bluetooth.
    classEntry("rfcomm0", devices() / "virtual" / "tty" / "rfcomm0");
  }

  fs::path classTty() const { return folder_ / "class" / "tty"; }

  // What the terminal's driver shows as its adapter's latency timer.
  void latencyTimer(const std::string& tty, const std::string& text) const {
    // The file is written through the class entry's device link, so it lands in the folder of the
    // device the terminal stands on.
    testing::WriteFileText(classTty() / tty / "device" / "latency_timer", text);
  }

 private:
  fs::path devices() const { return folder_ / "devices"; }
  fs::path bus(const std::string& location) const {
    // The bus number is the text before the first '-': 1-2.3 goes under usb1, and 2-1 goes under
    // usb2.
    return devices() / "pci0000:00" / "0000:00:14.0" / ("usb" + location.substr(0, location.find('-')));
  }
  // Hubs nest: 1-2.3 sits in 1-2.
  fs::path usbFolder(const std::string& location) const {
    // Each step strips the part after the last dot. For example, 1-2.3 becomes
    // usbFolder(1-2)/1-2.3, which becomes .../usb1/1-2/1-2.3.
    const auto dot = location.rfind('.');
    return (dot == std::string::npos ? bus(location) : usbFolder(location.substr(0, dot))) / location;
  }

  static void link(const fs::path& at, const fs::path& target) {
    fs::create_directories(at.parent_path());
    fs::create_directories(target);
    // The link is relative to its own folder, as in the kernel's tree, so it resolves inside the
    // temporary folder. The target is created first so the link is never dangling.
    fs::create_directory_symlink(fs::relative(target, at.parent_path()), at);
  }
  static void write(const fs::path& file, const std::string& text) {
    // Empty text writes no file, so a missing attribute is absent rather than blank. Any other
    // text gets the trailing newline sysfs shows.
    if (!text.empty()) testing::WriteFileText(file, text + "\n");
  }
  void driver(const fs::path& device, const std::string& busName, const std::string& name) {
    // The last part of the link's target is the driver's name, under bus/BUS/drivers.
    link(device / "driver", folder_ / "bus" / busName / "drivers" / name);
  }

  fs::path usb(const UsbDevice& device) {
    const fs::path at = usbFolder(device.location);
    fs::create_directories(at);
    write(at / "idVendor", device.vendorId);
    write(at / "idProduct", device.productId);
    write(at / "manufacturer", device.manufacturer);
    write(at / "product", device.product);
    write(at / "serial", device.serial);
    return at;
  }
  // /sys/class/tty/NAME -> the tty folder under the device; its "device"
  // link points back at the device.
  void classEntry(const std::string& name, const fs::path& ttyFolder) {
    fs::create_directories(ttyFolder);
    link(classTty() / name, ttyFolder);
  }
  void tty(const std::string& name, const fs::path& device) {
    // The terminal folder sits under the device, and its device link points back up, so
    // class/tty/NAME/device reaches the device's folder.
    const fs::path ttyFolder = device / "tty" / name;
    classEntry(name, ttyFolder);
    link(ttyFolder / "device", device);
  }
  void usbSerial(const std::string& name, const UsbDevice& device, const std::string& driverName) {
    // For example, ttyUSB0 ends at .../1-2/1-2.3/1-2.3:1.0/ttyUSB0. The driver link is on that
    // port folder, one level below the interface.
    const fs::path port = usb(device) / (device.location + ":1.0") / name;
    driver(port, "usb-serial", driverName);
    tty(name, port);
  }
  // The terminal hangs off the interface itself.
  void acm(const std::string& name, const UsbDevice& device) {
    const fs::path interface = usb(device) / (device.location + ":1.0");
    // A CDC-ACM interface carries the driver link itself, under the usb bus rather than
    // usb-serial.
    driver(interface, "usb", "cdc_acm");
    tty(name, interface);
  }
  void onBoard(const std::string& name, const fs::path& device, const std::string& driverName) {
    // Only the driver named port is put under the serial-base bus; every other driver goes under
    // pnp, including ttyS0's serial.
    driver(device, driverName == "port" ? "serial-base" : "pnp", driverName);
    tty(name, device);
  }

  testing::TempFolder temp_;
  // temp_ is declared before folder_, and members are initialised in declaration order, so the
  // temporary folder exists when folder_ is computed.
  fs::path folder_ = temp_ / "sys";
};

struct Expected {
  const char* tty;
  PortKind kind;
  const char* vendorId;
  const char* productId;
  const char* manufacturer;
  const char* product;
  const char* serial;
  const char* location;
  const char* driver;
};

// ttyUSB9 has no class entry, so it reads as Unknown with every text empty. ttyUSB4, the twin of
// ttyUSB3, is left out of this test.
TEST(SysfsAdapter, EachTerminalIsDescribedFromTheDeviceAboveIt) {
  const FakeSysfs sys;
  for (const Expected& want : {
           Expected{"ttyUSB0", PortKind::UsbSerial, "0403", "6001", "FTDI", "FT232R USB UART", "A10KXYZ1", "1-2.3",
                    "ftdi_sio"},
           Expected{"ttyUSB1", PortKind::UsbSerial, "0403", "6001", "FTDI", "FT232R USB UART", "A10KXYZ2", "1-2.4",
                    "ftdi_sio"},
           Expected{"ttyUSB2", PortKind::UsbSerial, "1a86", "7523", "", "USB Serial", "", "1-4", "ch341-uart"},
           Expected{"ttyUSB3", PortKind::UsbSerial, "10c4", "ea60", "Silicon Labs",
                    "CP2102 USB to UART Bridge Controller", "0001", "2-1", "cp210x"},
           Expected{"ttyACM0", PortKind::CdcAcm, "2e8a", "000a", "Raspberry Pi", "Pico", "E6614864D3", "1-5",
                    "cdc_acm"},
           Expected{"ttyS0", PortKind::OnBoard, "", "", "", "", "", "", "serial"},
           Expected{"ttyS1", PortKind::OnBoard, "", "", "", "", "", "", "serial8250"},
           Expected{"rfcomm0", PortKind::Bluetooth, "", "", "", "", "", "", ""},
           Expected{"ttyUSB9", PortKind::Unknown, "", "", "", "", "", "", ""},
       }) {
    const PortAdapter got = describeTty(sys.classTty(), want.tty);
    EXPECT_EQ(got.kind, want.kind) << want.tty;
    EXPECT_EQ(got.vendorId, want.vendorId) << want.tty;
    EXPECT_EQ(got.productId, want.productId) << want.tty;
    EXPECT_EQ(got.manufacturer, want.manufacturer) << want.tty;
    EXPECT_EQ(got.product, want.product) << want.tty;
    EXPECT_EQ(got.serialNumber, want.serial) << want.tty;
    EXPECT_EQ(got.usbLocation, want.location) << want.tty;
    EXPECT_EQ(got.driver, want.driver) << want.tty;
  }
}

TEST(SysfsAdapter, TheLatencyTimerIsReadWhereTheDriverShowsOne) {
  const FakeSysfs sys;
  // ttyUSB3's text has no newline and must still read as 255. ttyS0's text is not a number and
  // must read as absent.
  sys.latencyTimer("ttyUSB0", "1\n");
  sys.latencyTimer("ttyUSB1", "16\n");
  sys.latencyTimer("ttyUSB3", "255");
  sys.latencyTimer("ttyUSB4", "0\n");
  sys.latencyTimer("ttyS0", "sixteen\n");
  for (const auto& [tty, want] : std::vector<std::pair<const char*, std::optional<std::uint32_t>>>{
           {"ttyUSB0", 1},
           {"ttyUSB1", 16},
           {"ttyUSB3", 255},
           {"ttyUSB2", std::nullopt},  // a driver without the attribute
           {"ttyACM0", std::nullopt},
           {"ttyUSB4", std::nullopt},  // no chip takes 0
           {"ttyS0", std::nullopt},
           {"rfcomm0", std::nullopt},
           {"ttyUSB9", std::nullopt},
       }) {
    EXPECT_EQ(LatencyTimerOfTty(sys.classTty(), tty), want) << tty;
  }
}

TEST(SysfsAdapter, APseudoTerminalIsToldApartWithoutTheTree) {
  PseudoTerminal terminal;
  EXPECT_EQ(describeAdapter(1, terminal.slaveName()).kind, PortKind::PseudoTerminal);
  // An empty name is not taken for a pseudo-terminal.
  EXPECT_EQ(describeAdapter(1, "").kind, PortKind::Unknown);
}

// COM1 to COM7 as the fake tree's terminals in order.
std::vector<ListedPort> listed(const FakeSysfs& sys) {
  std::vector<ListedPort> ports;
  // rfcomm0 is left out, so ttyUSB4 is COM5, ttyACM0 is COM6 and the on-board ttyS0 is COM7.
  for (const char* tty : {"ttyUSB0", "ttyUSB1", "ttyUSB2", "ttyUSB3", "ttyUSB4", "ttyACM0", "ttyS0"}) {
    ports.push_back(
        {static_cast<int>(ports.size()) + 1, std::string("/dev/") + tty, true, describeTty(sys.classTty(), tty)});
  }
  return ports;
}

TEST(PortIdentity, AnAdapterIsFoundByItsSerialNumberOrItsSocket) {
  const FakeSysfs sys;
  const auto ports = listed(sys);
  using By = PortIdentity::By;
  // Location 2-2 finds COM5 even though its serial 0001 is shared with COM4, because the two
  // sockets differ.
  for (const auto& [identity, com] : std::vector<std::pair<PortIdentity, int>>{
           {{By::SerialNumber, "A10KXYZ1"}, 1},
           {{By::SerialNumber, "a10kxyz2"}, 2},  // Windows shows serial numbers in capitals
           {{By::SerialNumber, "E6614864D3"}, 6},
           {{By::UsbLocation, "1-2.4"}, 2},
           {{By::UsbLocation, "1-4"}, 3},  // the CH340, which has no serial number
           {{By::UsbLocation, "2-2"}, 5},
       }) {
    const IdentityMatch match = MatchPortIdentity(ports, identity);
    EXPECT_EQ(match.comNumber, com) << IdentityText(identity) << ": " << match.problem;
    EXPECT_EQ(match.problem, "") << IdentityText(identity);
  }
}

TEST(PortIdentity, NoneOrSeveralMatchingIsRefusedNamingTheCandidates) {
  const FakeSysfs sys;
  const auto ports = listed(sys);
  using By = PortIdentity::By;
  // Both CP2102 clones carry 0001, so no port is chosen. The problem text names COM4 and COM5,
  // each with its serial and location.
  const IdentityMatch twins = MatchPortIdentity(ports, {By::SerialNumber, "0001"});
  EXPECT_FALSE(twins.comNumber);
  EXPECT_NE(twins.problem.find("usb:0001 подходит к нескольким портам: COM4 (usb:0001, usb-path:2-1), "
                               "COM5 (usb:0001, usb-path:2-2)"),
            std::string::npos)
      << twins.problem;

  // Each of these must find nothing: a prefix of a real serial, hub 1-2 with no terminal of its
  // own, an interface-level path, and an empty serial. The empty serial must not match the CH340,
  // whose serial is also empty.
  for (const PortIdentity& absent : {PortIdentity{By::SerialNumber, "A10KXYZ"}, PortIdentity{By::UsbLocation, "1-2"},
                                     PortIdentity{By::UsbLocation, "1-2.3:1.0"}, PortIdentity{By::SerialNumber, ""}}) {
    const IdentityMatch match = MatchPortIdentity(ports, absent);
    EXPECT_FALSE(match.comNumber) << IdentityText(absent);
    // The candidates listed are the USB adapters, starting with COM1 and giving each its serial
    // and location.
    EXPECT_NE(match.problem.find(IdentityText(absent) + ": такого адаптера нет; USB-адаптеры: COM1 (usb:A10KXYZ1, "
                                                        "usb-path:1-2.3), COM2"),
              std::string::npos)
        << match.problem;
    // COM3, the CH340, is listed with a note in place of a serial number.
    EXPECT_NE(match.problem.find("COM3 (без серийного номера, usb-path:1-4)"), std::string::npos) << match.problem;
    EXPECT_EQ(match.problem.find("COM7"), std::string::npos) << "the on-board port is no candidate";
  }
}

TEST(PortIdentity, OnlyTheTwoPrefixesMakeAnIdentity) {
  using By = PortIdentity::By;
  // The value is everything after the prefix and may be empty. Only lowercase usb: and usb-path:
  // parse, so USB:A1, a bare number, a COM name and a device path all give nothing.
  EXPECT_EQ(ParsePortIdentity("usb:A1")->by, By::SerialNumber);
  EXPECT_EQ(ParsePortIdentity("usb:A1")->value, "A1");
  EXPECT_EQ(ParsePortIdentity("usb-path:1-2.3")->by, By::UsbLocation);
  EXPECT_EQ(ParsePortIdentity("usb-path:1-2.3")->value, "1-2.3");
  EXPECT_EQ(ParsePortIdentity("usb:")->value, "");
  for (const char* other : {"3", "COM3", "/dev/ttyUSB0", "USB:A1", "usb", "serial:A1"}) {
    EXPECT_FALSE(ParsePortIdentity(other)) << other;
  }
}

}  // namespace
}  // namespace vortaboot::platform
