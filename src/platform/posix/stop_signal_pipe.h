#pragma once
// The stop signals as a descriptor a wait can watch beside its own: each
// signal writes a byte into a pipe, so a poll wakes for it without the race
// between looking at a flag and starting to wait.

namespace vortaboot::platform {

// The pipe's reading end, readable while a stop signal is unseen; -1 before
// catchStopSignals.
int StopSignalDescriptor();
// Marks the stop signals that arrived so far as seen.
void DrainStopSignals();

}  // namespace vortaboot::platform
