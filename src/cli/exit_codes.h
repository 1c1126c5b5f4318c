#pragma once

namespace vortaboot::cli {

enum ExitCode : int {
  kSuccess = 0,
  kJobFailed = 1,      // what the window shows in an error box
  kUsage = 2,          // bad arguments, or a file refused before the port was opened
  kWaitExpired = 3,    // --wait ran out before the boot loader answered
};

// Stopped by SIGINT, SIGHUP or SIGTERM: 128 + the signal's number (130, 129,
// 143), as a shell reports a program the signal ended.

}  // namespace vortaboot::cli
