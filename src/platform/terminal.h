#pragma once
// The console a command-line program talks to.

#include <string>
#include <vector>

namespace vortaboot::platform {

// True when standard error goes to a terminal, where progress can be redrawn in place.
bool StandardErrorIsTerminal();

// The width of the terminal standard error goes to, in columns; 0 when unknown.
int StandardErrorColumns();

// True when standard output goes to a terminal that takes the cursor
// movements a table redrawn in place needs (on Windows, a console that
// accepts virtual-terminal processing).
bool StandardOutputIsTerminal();

// The width of the terminal standard output goes to, in columns; 0 when unknown.
int StandardOutputColumns();

// A standard stream the program was started without would be taken by the
// next file or port opened, and messages meant for it would go there: each
// closed one is held by a descriptor that refuses writes, so they fail.
void HoldClosedStandardStreams();

// Makes the console show the program's UTF-8 output, Russian included, as written.
void UseUtf8Console();

// The program's arguments after its name, as UTF-8 text whatever the system's own encoding.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace vortaboot::platform
