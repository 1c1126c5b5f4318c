#pragma once
// The command line of vortaboot-cli, parsed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/port_identity.h"

namespace vortaboot::cli {

enum class Verb { Help, Version, Ports, ReadSettings, LoadFirmware, WriteSettings, Upgrade, Info, Journal, Station };

struct CommandLine {
  Verb verb = Verb::Help;
  std::filesystem::path file;                          // load-firmware, write-settings, upgrade, info
  std::optional<int> port;                             // --port N or COMN
  std::string portDevice;                              // --port DEVICE-PATH
  std::vector<int> ports;                              // --port N,M,...: the job on each at once
  bool allPorts = false;                               // --port all
  std::vector<platform::PortIdentity> portIdentities;  // --port usb:SERIAL, usb-path:LOCATION, also in lists
  std::filesystem::path folder = ".";                  // --dir DIR
  std::optional<double> waitSeconds;                   // --wait SEC
  bool trace = false;                                  // --trace
  bool verify = false;                                 // --verify; always for upgrade
  bool json = false;                                   // --json
  bool quiet = false;                                  // -q, --quiet
  std::size_t last = 20;                               // journal --last N
  std::uint8_t portType = 2;                           // --line: 2 rs485, 1 rs485-no-echo, 0 rs232
  Verb stationJob = Verb::Help;                        // station JOB: the job each device gets
  std::filesystem::path stationFile;                   // --station FILE: slot names for adapters
  double goneSeconds = 2;                              // --gone SEC: silence that tells a device was taken off
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws UsageError with a message for the user.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// How a UsageError is told on standard error.
void PrintUsageError(std::ostream& err, const std::string& message);

std::string HelpText();

// A command and the long options it takes, as the parser knows them; the
// help, the manual page and the bash completion must say the same.
struct CommandSyntax {
  std::string name;
  bool takesFile = false;
  std::vector<std::string> options;
};
std::vector<CommandSyntax> CommandSyntaxes();

// The --line name of a port type.
const char* LineName(std::uint8_t portType);

}  // namespace vortaboot::cli
