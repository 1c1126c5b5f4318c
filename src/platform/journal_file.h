#pragma once
// Where the job journal lives, how a line is added to it and how its end is
// read back. Appends are single writes to a file opened for appending, so
// records from processes running at once never interleave, and the file is
// never rewritten.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_problem.h"

namespace vortaboot::platform {

// ${XDG_STATE_HOME:-~/.local/state}/vortaboot/journal.jsonl on Linux,
// %LOCALAPPDATA%\vortaboot\journal.jsonl on Windows. Empty when the
// environment names no such folder.
std::filesystem::path JournalFile();

// The journal opened for one append. While it is open other appenders wait
// their turn, for a short while at most.
class AppendableJournal {
 public:
  virtual ~AppendableJournal() = default;
  // False when the last byte is not a line feed, or cannot be read.
  virtual bool endsWithLineFeed() = 0;
  // One write at the end; how many bytes it took, and why not all of them.
  virtual std::size_t append(std::string_view bytes, std::string& problem) = 0;
  // Cuts off the `bytes` the last append wrote, as long as nothing was
  // appended after them; false when it could not.
  virtual bool takeBack(std::size_t bytes) = 0;
};

// Opens `file` for appending, creating it and its folder as needed; never
// follows a link at the file itself, and refuses anything but a regular
// file. Null, with `problem` set, when it cannot.
std::unique_ptr<AppendableJournal> OpenJournalForAppend(const std::filesystem::path& file, std::string& problem);

// Adds `line` (which must end with a line feed) to the end of `file` on a
// line of its own: after a line torn by an earlier failed write it starts
// with a line feed, and a write of its own that fails halfway is taken
// back. Empty on success, else why it could not.
std::string AppendLine(const std::filesystem::path& file, const std::string& line);
std::string AppendLine(AppendableJournal& journal, const std::string& line);

struct JournalEnd {
  std::string text;
  bool cut = false;  // the file is longer: text starts inside it
  FileError error;   // text is empty when set
};

// At most the last `maxBytes` of `file` (a link is followed), read without
// blocking; only a regular file is read.
JournalEnd ReadJournalEnd(const std::filesystem::path& file, std::uintmax_t maxBytes);

}  // namespace vortaboot::platform
