#pragma once
// The desktop program's few command-line options, answered on standard
// output before any window exists, so they work without a display.

#include <optional>
#include <string>
#include <vector>

namespace vortaboot::app {

// The text to print for --version or --help; nullopt when the window should
// open (any other argument is left to the window toolkit).
std::optional<std::string> CommandLineAnswer(const std::vector<std::string>& arguments);

}  // namespace vortaboot::app
