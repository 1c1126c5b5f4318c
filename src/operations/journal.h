#pragma once
// The journal of jobs: one JSON object per line, only ever appended to.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "operations/job_record.h"
#include "platform/file_problem.h"

namespace vortaboot::operations {

// The record as one line of JSON, line feed included. Text that is not
// valid UTF-8 (a file name, say) is kept escaped, the name exactly in hex.
std::string JournalLine(const JobRecord& record);

// Appends the record to `journal`; empty on success, else a warning for the
// user. A journal that cannot be written never fails a job.
std::string AppendToJournal(const std::filesystem::path& journal, const JobRecord& record);

// Only so much of a journal's end is read, however many records are asked
// for: about 30 000 jobs.
constexpr std::uintmax_t kJournalReadLimit = 16 * 1024 * 1024;

struct JournalContents {
  std::vector<JobRecord> records;  // the last ones asked for, oldest first
  std::size_t unreadableLines = 0;
  bool found = false;         // false when there is no journal yet
  bool cut = false;           // only the journal's end was read
  platform::FileError error;  // why an existing journal could not be read
};

// At most `last` records from the end; a line that is not a JSON object is
// counted and passed over. Only a regular file is read, and only its last
// `readLimit` bytes.
JournalContents ReadJournal(const std::filesystem::path& journal, std::size_t last,
                            std::uintmax_t readLimit = kJournalReadLimit);

}  // namespace vortaboot::operations
