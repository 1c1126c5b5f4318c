#pragma once
// The console a command-line program talks to.

#include <string>
#include <vector>

namespace vortaboot::platform {

// True when standard error goes to a terminal, where progress can be redrawn in place.
bool StandardErrorIsTerminal();

// Makes the console show the program's UTF-8 output, Russian included, as written.
void UseUtf8Console();

// The program's arguments after its name, as UTF-8 text whatever the system's own encoding.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace vortaboot::platform
