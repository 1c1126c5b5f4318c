#pragma once
// Ctrl+C and its like (SIGTERM, Ctrl+Break) counted rather than obeyed: the
// first asks a job to stop where it safely can, the second stops it at once.
// The count stops at 2.

namespace vortaboot::platform {

void CountInterrupts();
int InterruptCount();

}  // namespace vortaboot::platform
