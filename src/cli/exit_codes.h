#pragma once

#include "operations/job_outcome.h"

namespace vortaboot::cli {

enum ExitCode : int {
  kSuccess = 0,
  kJobFailed = 1,    // what the window shows in an error box
  kUsage = 2,        // bad arguments, or a file refused before the port was opened
  kWaitExpired = 3,  // --wait ran out before the boot loader answered
};

// Stopped by SIGINT, SIGHUP or SIGTERM: 128 + the signal's number (130, 129,
// 143), as a shell reports a program the signal ended.

// The exit status of a job that ended so. `stopStatus` is the stop signal's
// status (see above), 0 when none came; a stop is never a success, so without
// one a stopped job, like an outcome unknown here, is a failed one.
int ExitStatusOf(operations::JobOutcome outcome, int stopStatus);

}  // namespace vortaboot::cli
