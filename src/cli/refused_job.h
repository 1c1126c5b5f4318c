#pragma once
// A job that ended before its port was opened: its file, folder or port was
// refused, or no port was there. It leaves a record all the same, in the
// journal and, with --json, on standard output, so that a script that asked
// for JSON always gets one value.

#include <ostream>
#include <string>

#include "cli/command_line.h"
#include "operations/job_outcome.h"

namespace vortaboot::cli {

// Journals a job that ended before anything was sent to the device (Refused,
// NoFreePort, or a wait for its port that expired or was interrupted) with
// `message`, prints the record when the command line asked for JSON, and
// returns the exit status. The message itself is the caller's to show.
int KeepRefusedJob(const CommandLine& line, const std::string& message, operations::JobOutcome refusal,
                   std::ostream& out, std::ostream& err);

}  // namespace vortaboot::cli
