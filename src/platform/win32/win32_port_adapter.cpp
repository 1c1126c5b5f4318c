#include <windows.h>
// Kept after windows.h, which they need.
#include <cfgmgr32.h>
#include <devguid.h>
#include <setupapi.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/port_adapter.h"
#include "platform/win32/wide_text.h"
#include "platform/windows_device_id.h"

namespace vortaboot::platform {
namespace {

// One device set of the Ports class, freed when done.
class PortDevices {
 public:
  PortDevices() : set_(::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT)) {}
  ~PortDevices() {
    if (set_ != INVALID_HANDLE_VALUE) ::SetupDiDestroyDeviceInfoList(set_);
  }
  PortDevices(const PortDevices&) = delete;
  PortDevices& operator=(const PortDevices&) = delete;

  HDEVINFO set() const { return set_; }
  bool at(DWORD index, SP_DEVINFO_DATA& device) const {
    device = {};
    device.cbSize = sizeof device;
    return set_ != INVALID_HANDLE_VALUE && ::SetupDiEnumDeviceInfo(set_, index, &device);
  }

 private:
  HDEVINFO set_;
};

// A string value of the device's own registry key ("PortName"), read only.
std::wstring registryText(HDEVINFO set, SP_DEVINFO_DATA& device, const wchar_t* name) {
  HKEY key = ::SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
  if (key == INVALID_HANDLE_VALUE) return {};
  std::vector<wchar_t> value(256, L'\0');
  DWORD type = 0;
  DWORD size = static_cast<DWORD>((value.size() - 1) * sizeof(wchar_t));
  const LONG status = ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size);
  ::RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return {};
  return value.data();
}

// A DWORD value of the device's own registry key ("LatencyTimer").
std::optional<std::uint32_t> registryNumber(HDEVINFO set, SP_DEVINFO_DATA& device, const wchar_t* name) {
  HKEY key = ::SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
  if (key == INVALID_HANDLE_VALUE) return std::nullopt;
  DWORD value = 0;
  DWORD type = 0;
  DWORD size = sizeof value;
  const LONG status = ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  ::RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return std::nullopt;
  return value;
}

// A property as text; of a list (hardware IDs, location paths) the first.
std::wstring property(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD which) {
  std::vector<wchar_t> value(1024, L'\0');
  DWORD type = 0;
  const DWORD size = static_cast<DWORD>((value.size() - 2) * sizeof(wchar_t));
  if (!::SetupDiGetDeviceRegistryPropertyW(set, &device, which, &type, reinterpret_cast<BYTE*>(value.data()), size,
                                           nullptr)) {
    return {};
  }
  return value.data();
}

std::wstring instanceId(HDEVINFO set, SP_DEVINFO_DATA& device) {
  std::vector<wchar_t> id(MAX_DEVICE_ID_LEN + 1, L'\0');
  if (!::SetupDiGetDeviceInstanceIdW(set, &device, id.data(), static_cast<DWORD>(id.size()), nullptr)) return {};
  return id.data();
}

// The parent's instance ID and location path: a USB adapter's port is often
// a child (FTDIBUS) or an interface (CDC-ACM) of the USB device that has the
// serial number and sits in the socket.
struct ParentDevice {
  std::wstring instanceId;
  std::wstring locationPath;
};

ParentDevice parentOf(SP_DEVINFO_DATA& device) {
  DEVINST parent = 0;
  ParentDevice found;
  if (::CM_Get_Parent(&parent, device.DevInst, 0) != CR_SUCCESS) return found;
  std::vector<wchar_t> id(MAX_DEVICE_ID_LEN + 1, L'\0');
  if (::CM_Get_Device_IDW(parent, id.data(), static_cast<ULONG>(id.size()), 0) != CR_SUCCESS) return found;
  found.instanceId = id.data();
  HDEVINFO set = ::SetupDiCreateDeviceInfoList(nullptr, nullptr);
  if (set == INVALID_HANDLE_VALUE) return found;
  SP_DEVINFO_DATA data{};
  data.cbSize = sizeof data;
  if (::SetupDiOpenDeviceInfoW(set, id.data(), nullptr, 0, &data)) {
    found.locationPath = property(set, data, SPDRP_LOCATION_PATHS);
  }
  ::SetupDiDestroyDeviceInfoList(set);
  return found;
}

// A port of a vendor's bus driver (FTDIBUS) or an interface of a composite
// device ("&MI_00"). A whole USB device (a CH340) is never asked about its
// parent: that is a hub, whose serial number is not the adapter's.
bool isChildOfUsbDevice(const std::string& instance) {
  const std::string enumerator = instance.substr(0, instance.find('\\'));
  if (_stricmp(enumerator.c_str(), "FTDIBUS") == 0) return true;
  return _stricmp(enumerator.c_str(), "USB") == 0 && instance.find("&MI_") != std::string::npos;
}

PortAdapter describeDevice(HDEVINFO set, SP_DEVINFO_DATA& device) {
  using win32::Narrow;
  const std::string instance = Narrow(instanceId(set, device));
  PortAdapter adapter;
  adapter.driver = Narrow(property(set, device, SPDRP_SERVICE));
  adapter.kind = WindowsPortKind(instance, adapter.driver);
  adapter.description = Narrow(property(set, device, SPDRP_FRIENDLYNAME));
  adapter.manufacturer = Narrow(property(set, device, SPDRP_MFG));
  adapter.product = Narrow(property(set, device, SPDRP_DEVICEDESC));
  DeviceIdParts ids = ParseInstanceId(instance);
  std::string location = UsbPathOfLocationPath(Narrow(property(set, device, SPDRP_LOCATION_PATHS)));
  if (isChildOfUsbDevice(instance)) {
    const ParentDevice parent = parentOf(device);
    const DeviceIdParts parentIds = ParseInstanceId(Narrow(parent.instanceId));
    if (ids.vendorId.empty()) ids = parentIds;
    if (ids.serialNumber.empty()) ids.serialNumber = parentIds.serialNumber;
    if (location.empty()) location = UsbPathOfLocationPath(Narrow(parent.locationPath));
  }
  adapter.vendorId = ids.vendorId;
  adapter.productId = ids.productId;
  adapter.serialNumber = ids.serialNumber;
  adapter.usbLocation = location;
  adapter.latencyTimerMs = FtdiLatencyTimer(adapter.vendorId, registryNumber(set, device, L"LatencyTimer"));
  return adapter;
}

}  // namespace

// Ports the Ports class does not know (Wine's, a driver's own kind) are
// listed all the same, with nothing more than their name.
PortAdapter describeAdapter(int comNumber, const std::string&) {
  const PortDevices devices;
  const std::wstring wanted = L"COM" + std::to_wstring(comNumber);
  SP_DEVINFO_DATA device;
  for (DWORD index = 0; devices.at(index, device); ++index) {
    if (::_wcsicmp(registryText(devices.set(), device, L"PortName").c_str(), wanted.c_str()) == 0) {
      return describeDevice(devices.set(), device);
    }
  }
  return {};
}

}  // namespace vortaboot::platform
