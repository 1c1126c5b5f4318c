#pragma once
// A job that ended before its port was opened: its file, folder or port was
// refused, or no port was there. It leaves a record all the same, in the
// journal and, with --json, on standard output, so that a script that asked
// for JSON always gets one value.

#include <ostream>
#include <string>

#include "cli/command_line.h"

namespace vortaboot::cli {

// Journals the refusal with `message` and `status`, prints the record when
// the command line asked for JSON, and returns `status`. The message itself
// is the caller's to show. The outcome is "error" (nothing was sent to the
// device) unless a stop signal ended the job.
int KeepRefusedJob(const CommandLine& line, const std::string& message, int status, std::ostream& out,
                   std::ostream& err, const char* outcome = "error");

}  // namespace vortaboot::cli
