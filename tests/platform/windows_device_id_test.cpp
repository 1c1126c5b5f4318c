// Windows' device identifiers read as text: instance IDs, the kind of port
// and the USB location, as SetupAPI hands them over.

#include "platform/windows_device_id.h"

#include <gtest/gtest.h>

namespace vortaboot::platform {
namespace {

// Hexadecimal IDs come back in lower case, so VID_10C4 gives "10c4". A field that is not
// hexadecimal, as in VID_04O3, is left empty while the product ID and serial are still read.
TEST(WindowsDeviceId, InstanceIdsGiveIdsAndTheSerialNumberWhereThereIsOne) {
  struct Case {
    const char* instance;
    const char* vendorId;
    const char* productId;
    const char* serial;
  };
  // A made-up instance part containing '&' yields no serial, but a plain part such as 0001 does.
  // Under FTDIBUS the last character of the third field is dropped, so FT4ABCDB gives FT4ABCD, and
  // an empty third field gives an empty serial.
  for (const auto& [instance, vendorId, productId, serial] : {
           Case{R"(USB\VID_0403&PID_6001\A10KXYZ1)", "0403", "6001", "A10KXYZ1"},
           // FTDI's bus driver: '+' between fields, the channel letter after the serial number.
           Case{R"(FTDIBUS\VID_0403+PID_6001+A10KXYZ1A\0000)", "0403", "6001", "A10KXYZ1"},
           Case{R"(FTDIBUS\VID_0403+PID_6010+FT4ABCDB\0000)", "0403", "6010", "FT4ABCD"},
           // A CH340 has no serial number; Windows makes up an instance part with '&'.
           Case{R"(USB\VID_1A86&PID_7523\5&2B4F3C1A&0&3)", "1a86", "7523", ""},
           Case{R"(USB\VID_10C4&PID_EA60\0001)", "10c4", "ea60", "0001"},
           // An interface of a composite CDC-ACM device: the serial number is its parent's.
           Case{R"(USB\VID_2E8A&PID_000A&MI_00\6&3A1B2C3D&0&0000)", "2e8a", "000a", ""},
           Case{R"(BTHENUM\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0002\7&1D80ECD3&0&000000000000_00000000)",
                "", "", ""},
           Case{R"(ACPI\PNP0501\1)", "", "", ""},
           Case{R"(USB\VID_04O3&PID_6001\X)", "", "6001", "X"},  // not hexadecimal
           Case{"", "", "", ""},
           Case{R"(FTDIBUS\VID_0403+PID_6001+\0000)", "0403", "6001", ""},
       }) {
    const DeviceIdParts parts = ParseInstanceId(instance);
    EXPECT_EQ(parts.vendorId, vendorId) << instance;
    EXPECT_EQ(parts.productId, productId) << instance;
    EXPECT_EQ(parts.serialNumber, serial) << instance;
  }
}

// The service name is matched regardless of case, since BTHMODEM and BthModem both give Bluetooth,
// even under the SWD enumerator. usbser gives CdcAcm, the vendor drivers give UsbSerial, and
// Serial under ACPI gives OnBoard.
TEST(WindowsDeviceId, TheKindComesFromTheEnumeratorAndTheDriver) {
  struct Case {
    const char* instance;
    const char* service;
    PortKind kind;
  };
  for (const auto& [instance, service, kind] : {
           Case{R"(FTDIBUS\VID_0403+PID_6001+A10KXYZ1A\0000)", "FTSER2K", PortKind::UsbSerial},
           Case{R"(USB\VID_1A86&PID_7523\5&2B4F3C1A&0&3)", "CH341SER_A64", PortKind::UsbSerial},
           Case{R"(USB\VID_2E8A&PID_000A&MI_00\6&3A1B2C3D&0&0000)", "usbser", PortKind::CdcAcm},
           Case{R"(BTHENUM\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0002\7&1D80ECD3)", "BTHMODEM",
                PortKind::Bluetooth},
           Case{R"(SWD\SOMETHING\1)", "BthModem", PortKind::Bluetooth},
           Case{R"(ACPI\PNP0501\1)", "Serial", PortKind::OnBoard},
           Case{R"(ROOT\PORTS\0000)", "", PortKind::Unknown},
           Case{"", "", PortKind::Unknown},
       }) {
    EXPECT_EQ(WindowsPortKind(instance, service), kind) << instance << " " << service;
  }
}

// USBROOT(n) becomes bus n+1, the first USB() port follows a dash, and deeper ports follow dots:
// USBROOT(1)#USB(12)#USB(1)#USB(2) gives 2-12.1.2. A trailing USBMI is ignored. A path with no USB
// port, a non-numeric port or a number too large to read gives an empty string.
TEST(WindowsDeviceId, LocationPathsGiveTheUsbPortPath) {
  for (const auto& [path, location] : std::vector<std::pair<const char*, const char*>>{
           {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(3)", "1-2.3"},
           {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(4)", "1-4"},
           {"PCIROOT(0)#PCI(1400)#USBROOT(1)#USB(12)#USB(1)#USB(2)#USBMI(0)", "2-12.1.2"},
           {"PCIROOT(0)#PCI(1400)#USBROOT(0)", ""},
           {"ACPI(_SB_)#ACPI(PCI0)#ACPI(LPCB)#ACPI(UAR1)", ""},
           {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(x)", ""},
           {"PCIROOT(0)#PCI(1C00)#USBROOT(0)#USB(2)#USB(x)", ""},
           {"PCIROOT(0)#PCI(1C00)#USBROOT(0)#USB(2)#USBMI(2)", "1-2"},
           {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(99999999999999999999)", ""},
           {"", ""},
       }) {
    EXPECT_EQ(UsbPathOfLocationPath(path), location) << path;
  }
}

// The value FTDI's driver keeps, as the registry gives it.
TEST(WindowsDeviceId, AnFtdiLatencyTimerIsTakenWithinTheChipsRange) {
  // value is empty when the registry holds no such value.
  struct Case {
    const char* vendorId;
    std::optional<std::uint32_t> value;
    std::optional<int> latency;
  };
  // Only vendor 0403 is accepted, and only values 1 to 255 inclusive. 0, 256 and the largest
  // 32-bit value are refused the same way as a missing value.
  for (const Case& c : {
           Case{"0403", 16, 16},
           Case{"0403", 1, 1},
           Case{"0403", 255, 255},
           Case{"0403", 0, std::nullopt},
           Case{"0403", 256, std::nullopt},
           Case{"0403", 0xFFFFFFFF, std::nullopt},
           Case{"0403", std::nullopt, std::nullopt},  // no such value
           Case{"10c4", 16, std::nullopt},            // another vendor's driver
           Case{"", 16, std::nullopt},
       }) {
    EXPECT_EQ(FtdiLatencyTimer(c.vendorId, c.value), c.latency)
        << c.vendorId << " " << (c.value ? std::to_string(*c.value) : "none");
  }
}

}  // namespace
}  // namespace vortaboot::platform
