#pragma once
// Where the job journal lives and how a line is added to it. Appends are
// single writes to a file opened for appending, so records from processes
// running at once never interleave, and the file is never rewritten.

#include <filesystem>
#include <string>

namespace vortaboot::platform {

// ${XDG_STATE_HOME:-~/.local/state}/vortaboot/journal.jsonl on Linux,
// %LOCALAPPDATA%\vortaboot\journal.jsonl on Windows. Empty when the
// environment names no such folder.
std::filesystem::path JournalFile();

// Adds `line` (which must end with a line feed) to the end of `file` in one
// write, creating the file and its folder as needed; never follows a link
// at the file itself. Empty on success, else why it could not.
std::string AppendLine(const std::filesystem::path& file, const std::string& line);

}  // namespace vortaboot::platform
