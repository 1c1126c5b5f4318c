#pragma once

namespace vortaboot::platform {

// True when standard error goes to a terminal, where progress can be redrawn in place.
bool StandardErrorIsTerminal();

// The width of the terminal standard error goes to, in columns; 0 when unknown.
int StandardErrorColumns();

// A standard stream the program was started without would be taken by the
// next file or port opened, and messages meant for it would go there: each
// closed one is held by a descriptor that refuses writes, so they fail.
void HoldClosedStandardStreams();

}  // namespace vortaboot::platform
