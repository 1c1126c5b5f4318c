#include <unistd.h>

#include "platform/terminal.h"

namespace vortaboot::platform {

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

// A POSIX terminal takes the bytes as they are; UTF-8 is the norm.
void UseUtf8Console() {}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace vortaboot::platform
