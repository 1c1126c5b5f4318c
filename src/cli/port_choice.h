#pragma once
// The COM numbers of the ports the command line names by their adapter.

#include <vector>

#include "cli/command_line.h"
#include "platform/port_listing.h"

namespace vortaboot::cli {

// `line` with each adapter identity replaced by the COM number of the one
// port it matches: `port` when one port is named in all, else `ports`.
// Throws UsageError, naming the candidates, for an identity that matches no
// port or several, or a port named twice.
CommandLine WithIdentitiesResolved(const CommandLine& line, const std::vector<platform::ListedPort>& listed);

}  // namespace vortaboot::cli
