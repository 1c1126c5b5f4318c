#pragma once
// SIGINT, SIGTERM and SIGHUP ask a long-running program to stop: they are
// counted and cut short the blocking call in progress, so the program can
// stop where it safely can on the first and at once on the second. Those
// that were ignored when the program started stay ignored. SIGPIPE is
// ignored: a reader that went away makes a write fail, never the program.

namespace vortaboot::platform {

void catchStopSignals();
bool stopRequested();
// How many stop signals arrived, 0 to 2 (more count as 2).
int stopCount();
// The exit status a program stopped by the first stop signal reports, as a
// shell does for a program the signal ended: 128 + its number; 0 when none.
int stopExitStatus();

}  // namespace vortaboot::platform
