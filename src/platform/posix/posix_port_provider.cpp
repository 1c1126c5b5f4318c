#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/port_map.h"
#include "platform/posix/posix_serial_port.h"
#include "platform/posix/serial_terminals.h"

namespace vortaboot::platform {
namespace {

// Reads the COM mapping afresh on every call, so adapters plugged in and
// links added while the program runs count at the next scan.
class PosixPortProvider : public PortProvider {
 public:
  bool probe(int comNumber) override {
    auto device = deviceOf(comNumber);
    return !device.empty() && isSerialTerminal(device);
  }

  OpenFailure checkWithoutOpening(int comNumber) override {
    auto device = deviceOf(comNumber);
    std::error_code error;
    if (device.empty() || !std::filesystem::exists(device, error)) return OpenFailure::Gone;
    if (!isSerialTerminal(device)) return OpenFailure::NotATerminal;
    // As the open would be checked: with this process's effective user.
    if (::faccessat(AT_FDCWD, device.c_str(), R_OK | W_OK, AT_EACCESS) != 0 && errno == EACCES) {
      return OpenFailure::PermissionDenied;
    }
    return OpenFailure::None;
  }

  OpenResult open(int comNumber) override {
    auto device = deviceOf(comNumber);
    std::error_code error;
    if (device.empty() || !std::filesystem::exists(device, error)) return {nullptr, OpenFailure::Gone, {}};
    if (!isSerialTerminal(device)) return {nullptr, OpenFailure::NotATerminal, {}};
    return PosixSerialPort::open(device);
  }

  std::string deviceName(int comNumber) override { return nameOf(deviceOf(comNumber)); }

  // Mapping the ports reads /dev (or the ports folder) whole.
  std::vector<std::pair<int, std::string>> mappedPorts(int highest) override {
    std::vector<std::pair<int, std::string>> mapped;
    for (const auto& [number, device] : mapComPorts(portLocationsFromEnvironment())) {
      if (number <= highest) mapped.emplace_back(number, nameOf(device));
    }
    return mapped;
  }

 private:
  static std::string nameOf(const std::filesystem::path& device) {
    std::error_code error;
    if (std::filesystem::is_symlink(device, error)) {
      auto target = std::filesystem::read_symlink(device, error);
      if (!error) return target.string();
    }
    return device.string();
  }

  static std::filesystem::path deviceOf(int comNumber) {
    auto ports = mapComPorts(portLocationsFromEnvironment());
    auto found = ports.find(comNumber);
    return found == ports.end() ? std::filesystem::path() : found->second;
  }
};

}  // namespace

std::unique_ptr<PortProvider> makeSystemPortProvider() { return std::make_unique<PosixPortProvider>(); }

}  // namespace vortaboot::platform
