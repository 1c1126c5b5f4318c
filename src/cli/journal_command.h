#pragma once
// journal: the last jobs from the journal, as a table or as JSON.

#include <filesystem>
#include <ostream>

#include "cli/command_line.h"

namespace vortaboot::cli {

// Returns the exit status; a missing journal is no error.
int PrintJournal(const CommandLine& line, const std::filesystem::path& journal, std::ostream& out,
                 std::ostream& err);

}  // namespace vortaboot::cli
