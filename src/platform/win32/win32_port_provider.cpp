#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/comm_settings.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_serial_port.h"

namespace vortaboot::platform {
namespace {

// The device a DOS name stands for ("\Device\Serial0"); empty when the name
// is not defined. Asking never opens the device.
std::wstring DeviceBehind(int comNumber) {
  const std::wstring name = L"COM" + std::to_wstring(comNumber);
  std::vector<wchar_t> target(1024);
  const DWORD length = ::QueryDosDeviceW(name.c_str(), target.data(), static_cast<DWORD>(target.size()));
  if (length == 0) return {};
  return std::wstring(target.data());  // the first of the targets, which the system uses
}

// Ports are looked up afresh on every call, so adapters plugged in while the
// program runs count at the next scan.
class Win32PortProvider : public PortProvider {
 public:
  bool probe(int comNumber) override { return !DeviceBehind(comNumber).empty(); }

  // The system names its ports; whether one may be opened shows only then.
  OpenFailure checkWithoutOpening(int comNumber) override {
    return DeviceBehind(comNumber).empty() ? OpenFailure::Gone : OpenFailure::None;
  }

  OpenResult open(int comNumber) override {
    DWORD error = ERROR_SUCCESS;
    OpenResult result;
    result.port = Win32SerialPort::open(comNumber, error);
    if (!result.port) {
      result.failure = win32::OpenFailureOf(error);
      result.systemError = win32::SystemMessage(error);
    }
    return result;
  }

  std::string deviceName(int comNumber) override { return win32::Narrow(DeviceBehind(comNumber)); }
};

}  // namespace

std::unique_ptr<PortProvider> makeSystemPortProvider() { return std::make_unique<Win32PortProvider>(); }

}  // namespace vortaboot::platform
