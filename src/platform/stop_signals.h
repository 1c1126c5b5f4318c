#pragma once
// SIGINT, SIGTERM and SIGHUP ask a long-running program to stop: they are
// counted and cut short the blocking call in progress, so the program can
// stop where it safely can on the first and at once on the second. SIGINT
// and SIGHUP ignored when the program started stay ignored: the shell
// ignores SIGINT for a background job so that Ctrl+C reaches the foreground
// only, and nohup ignores SIGHUP so that the run outlives the terminal.
// SIGTERM is always caught: nobody ignores it on purpose, and the system
// sends it before it kills, so it must stop a job where it safely can.
// SIGPIPE is ignored: a reader that went away makes a write fail, never the
// program.

namespace vortaboot::platform {

// What a stop asked for, so that a parent passes on the very stop it got.
enum class StopKind { Interrupt, HangUp, Terminate };

void catchStopSignals();
bool stopRequested();
// How many stop signals arrived, 0 to 2 (more count as 2).
int stopCount();
// The kind of the first (0) or second (1) stop that arrived.
StopKind stopKind(int index);
// The exit status a program stopped by the first stop signal reports, as a
// shell does for a program the signal ended: 128 + its number; 0 when none.
int stopExitStatus();

}  // namespace vortaboot::platform
