#include "platform/posix/serial_terminals.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <sstream>
#include <string>

namespace vortaboot::platform {
namespace {

struct DriverRange {
  unsigned major = 0;
  unsigned firstMinor = 0;
  unsigned lastMinor = 0;
  std::string type;
};

// "serial  /dev/ttyS  4 64-111 serial": name, node, major, minors, type.
// The minors are one number or a range.
bool parseDriver(const std::string& line, DriverRange& driver) {
  std::istringstream fields(line);
  std::string name, node, minors;
  if (!(fields >> name >> node >> driver.major >> minors >> driver.type)) return false;
  const auto dash = minors.find('-');
  try {
    driver.firstMinor = static_cast<unsigned>(std::stoul(minors.substr(0, dash)));
    driver.lastMinor =
        dash == std::string::npos ? driver.firstMinor : static_cast<unsigned>(std::stoul(minors.substr(dash + 1)));
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// Serial lines and the far ends of pseudo-terminals are ports; the
// controlling terminal, the console, virtual consoles and pseudo-terminal
// masters are not.
bool isPortDriver(const DriverRange& driver) { return driver.type == "serial" || driver.type == "pty:slave"; }

}  // namespace

bool isSerialTerminal(const std::filesystem::path& device, const std::filesystem::path& driversList) {
  struct stat status {};
  if (::stat(device.c_str(), &status) != 0 || !S_ISCHR(status.st_mode)) return false;
  std::ifstream drivers(driversList);
  if (!drivers) return true;
  const unsigned major = ::major(status.st_rdev);
  const unsigned minor = ::minor(status.st_rdev);
  DriverRange driver;
  for (std::string line; std::getline(drivers, line);) {
    if (!parseDriver(line, driver) || driver.major != major) continue;
    if (minor >= driver.firstMinor && minor <= driver.lastMinor) return isPortDriver(driver);
  }
  return false;
}

}  // namespace vortaboot::platform
