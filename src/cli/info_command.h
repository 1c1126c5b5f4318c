#pragma once
// `info FILE`: what a firmware image or a settings file holds.

#include <filesystem>
#include <ostream>

namespace vortaboot::cli {

// Throws UsageError, with nothing written to `out`, for a file any job would
// refuse before the port is opened, and for a name neither .rom nor .pset.
void PrintFileInfo(const std::filesystem::path& file, std::ostream& out);

}  // namespace vortaboot::cli
