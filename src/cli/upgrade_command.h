#pragma once
// upgrade: save the device's settings, load the firmware, write the same
// settings back and read them back, on one port.

#include <ostream>

#include "cli/command_line.h"
#include "cli/job_session.h"

namespace vortaboot::cli {

// The exit status of the first step that failed, else 0. The saved settings
// file is kept whatever happens; a failure names it and the command that
// finishes the work.
int RunUpgrade(JobSession& session, const CommandLine& line, std::ostream& out);

}  // namespace vortaboot::cli
