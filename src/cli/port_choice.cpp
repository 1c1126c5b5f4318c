/*
 * Turns each adapter identity on the command line into a COM number and merges it with the numbers
 * given directly, so later code sees only `port` or `ports`. An identity that matches no port,
 * matches several, or lands on a number already named stops the command with a UsageError.
 */
#include "cli/port_choice.h"

#include <algorithm>

#include "platform/port_identity.h"

namespace vortaboot::cli {

CommandLine WithIdentitiesResolved(const CommandLine& line, const std::vector<platform::ListedPort>& listed) {
  if (line.portIdentities.empty()) return line;
  // The explicit ports go in first so that a duplicate check covers them too. For example, --port
  // 3 together with an identity that matches COM3 throws rather than running COM3 twice.
  std::vector<int> numbers = line.ports;
  if (line.port) numbers.push_back(*line.port);
  for (const auto& identity : line.portIdentities) {
    const platform::IdentityMatch match = platform::MatchPortIdentity(listed, identity);
    if (!match.comNumber) throw UsageError(match.problem);
    if (std::find(numbers.begin(), numbers.end(), *match.comNumber) != numbers.end()) {
      throw UsageError("--port: " + platform::IdentityText(identity) + " - это COM" + std::to_string(*match.comNumber) +
                       ", он уже указан");
    }
    numbers.push_back(*match.comNumber);
  }
  CommandLine resolved = line;
  resolved.portIdentities.clear();
  resolved.port.reset();
  resolved.ports.clear();
  // The list is never empty here, because each identity either adds a number or throws.
  if (numbers.size() == 1) {
    resolved.port = numbers.front();
  } else {
    resolved.ports = numbers;
  }
  return resolved;
}

}  // namespace vortaboot::cli
