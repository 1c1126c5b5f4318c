#pragma once
// journal: the last jobs from the journal, as a table or as JSON.

#include <filesystem>
#include <ostream>

#include "cli/command_line.h"

namespace vortaboot::cli {

// Returns the exit status: a missing journal is no error, one that exists
// but cannot be read (a folder, a pipe, a device, no permission) is, and
// nothing is printed on `out` then. The table shows control characters
// and bytes that are not UTF-8 escaped; the JSON keeps them exactly.
int PrintJournal(const CommandLine& line, const std::filesystem::path& journal, std::ostream& out, std::ostream& err);

}  // namespace vortaboot::cli
