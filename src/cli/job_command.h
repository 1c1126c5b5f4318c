#pragma once
// The three device jobs on the command line.

#include <ostream>

#include "cli/command_line.h"
#include "cli/job_session.h"
#include "platform/serial_port.h"

namespace vortaboot::cli {

// Runs the job the command line names and returns the exit status. Ports
// named by their adapter are found first; an adapter that cannot be told
// apart throws UsageError before anything is read or opened.
int RunJobCommand(const CommandLine& line, platform::PortProvider& ports, std::ostream& out, std::ostream& err);

// The job's files, read and checked before any port is opened; throws
// UsageError for one that could never be used or saved.
JobInput PrepareJobInput(const CommandLine& line, std::ostream& err);

}  // namespace vortaboot::cli
