#pragma once
// An argument of a command the user is told to type, written so that the
// user's own shell hands it to the program as one argument, unchanged.

#include <string>

namespace vortaboot::platform {

// `argument` as is when the shell takes it so (UTF-8 in and out), else
// quoted: in single quotes for a POSIX shell, in double quotes for cmd.exe.
std::string ShellQuoted(const std::string& argument);

}  // namespace vortaboot::platform
