/*
 * Starts the simulator as a child process and parses its first output line, read within 5 s, into
 * a COM number and terminal; stop() sends SIGTERM and waits 5 s for the exit status.
 */
#include "simulator_process.h"

#include <csignal>
#include <regex>

namespace vortaboot::testing {

std::optional<SimulatorReady> ParseReadyLine(const std::string& line) {
  // regex_match needs the whole line to match, so "vortaboot-sim: COM3 -> /dev/pts/7" gives com 3
  // and terminal "/dev/pts/7".
  static const std::regex readyLine("vortaboot-sim: COM([0-9]+) -> (/dev/.+)");
  std::smatch found;
  if (!std::regex_match(line, found, readyLine)) return std::nullopt;
  return SimulatorReady{std::stoi(found[1]), found[2]};
}

SimulatorProcess::SimulatorProcess(const std::string& program, const std::vector<std::string>& options,
                                   const std::map<std::string, std::string>& environment)
    : ChildProcess(program, options, environment) {
  // Only the first line is read; if none arrives in time, ready_ stays nullopt.
  if (const auto line = readLine(std::chrono::seconds(5))) ready_ = ParseReadyLine(*line);
}

std::optional<int> SimulatorProcess::stop() {
  signal(SIGTERM);
  return wait(std::chrono::seconds(5));
}

}  // namespace vortaboot::testing
