#pragma once
// How a job ended, from the job itself to the journal and the exit status.
// Errors a job does not catch leave it as exceptions instead.

#include <string_view>

namespace vortaboot::operations {

enum class JobOutcome {
  Completed,    // the closing message was shown
  Failed,       // an error box was shown
  Cancelled,    // by the user, silently (the window's cancel button)
  NoFile,       // the file dialog was closed without a file
  Interrupted,  // the command line stopped by a signal
  WaitExpired,  // the command line's --wait ran out before the boot loader answered
  Refused,      // a file, folder or port was refused: nothing was sent to the device
  NoFreePort,   // no port to run on: nothing was sent to the device
  Unknown,      // a word this version does not know, read back from a journal
};

// The journal's word: "completed", "failed", "cancelled", "no-file",
// "interrupted", "wait-expired", and "error" for both refusals (stored
// journals know only that word for them). Unknown has none: "".
const char* OutcomeName(JobOutcome outcome);

// The outcome a journal's word names; Unknown for any other word, so a
// record from a later version, or a damaged one, never reads as a success.
// "error" reads back as Refused.
JobOutcome ParseOutcome(std::string_view word);

}  // namespace vortaboot::operations
