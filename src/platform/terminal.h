#pragma once

namespace vortaboot::platform {

// True when standard error goes to a terminal, where progress can be redrawn in place.
bool StandardErrorIsTerminal();

// The width of the terminal standard error goes to, in columns; 0 when unknown.
int StandardErrorColumns();

}  // namespace vortaboot::platform
