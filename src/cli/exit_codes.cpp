/*
 * Maps a job's outcome to the process exit status; the return after the switch covers a value
 * outside the listed enumerators.
 */
#include "cli/exit_codes.h"

namespace vortaboot::cli {

int ExitStatusOf(operations::JobOutcome outcome, int stopStatus) {
  using operations::JobOutcome;
  switch (outcome) {
    case JobOutcome::Completed:
      return kSuccess;
    case JobOutcome::NoFile:
    case JobOutcome::Refused:
      return kUsage;
    case JobOutcome::WaitExpired:
      return kWaitExpired;
    case JobOutcome::Cancelled:
    case JobOutcome::Interrupted:
      // A SIGINT stop gives 130; with no signal, a stopped job counts as failed, 1.
      return stopStatus != kSuccess ? stopStatus : kJobFailed;
    case JobOutcome::Failed:
    case JobOutcome::NoFreePort:
    case JobOutcome::Unknown:
      return kJobFailed;
  }
  return kJobFailed;
}

}  // namespace vortaboot::cli
