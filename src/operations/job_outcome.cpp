/*
 * Maps outcomes to journal words and back; ParseOutcome tries each named outcome in turn against
 * OutcomeName.
 */
#include "operations/job_outcome.h"

namespace vortaboot::operations {

const char* OutcomeName(JobOutcome outcome) {
  switch (outcome) {
    case JobOutcome::Completed:
      return "completed";
    case JobOutcome::Failed:
      return "failed";
    case JobOutcome::Cancelled:
      return "cancelled";
    case JobOutcome::NoFile:
      return "no-file";
    case JobOutcome::Interrupted:
      return "interrupted";
    case JobOutcome::WaitExpired:
      return "wait-expired";
    case JobOutcome::Refused:
      // Refused and NoFreePort share "error", so a round trip through the journal turns NoFreePort
      // into Refused.
      return "error";
    case JobOutcome::NoFreePort:
      return "error";
    case JobOutcome::Unknown:
      return "";
  }
  return "";
}

JobOutcome ParseOutcome(std::string_view word) {
  // NoFreePort and Unknown are left out: "error" already matches Refused, and Unknown's empty word
  // must never match, so an empty string reads as Unknown.
  for (const JobOutcome outcome : {JobOutcome::Completed, JobOutcome::Failed, JobOutcome::Cancelled, JobOutcome::NoFile,
                                   JobOutcome::Interrupted, JobOutcome::WaitExpired, JobOutcome::Refused}) {
    if (word == OutcomeName(outcome)) return outcome;
  }
  return JobOutcome::Unknown;
}

}  // namespace vortaboot::operations
