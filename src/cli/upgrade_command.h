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
// `firmware` is the image, read before the port was opened; the settings
// file is read back once step 1 has saved it.
int RunUpgrade(JobSession& session, const CommandLine& line, JobInput firmware, std::ostream& out);

}  // namespace vortaboot::cli
