#pragma once
// The journal of jobs: one JSON object per line, only ever appended to.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "operations/job_record.h"

namespace vortaboot::operations {

// The record as one line of JSON, line feed included. Text that is not
// valid UTF-8 (a file name, say) is kept with replacement characters.
std::string JournalLine(const JobRecord& record);

// Appends the record to `journal`; empty on success, else a warning for the
// user. A journal that cannot be written never fails a job.
std::string AppendToJournal(const std::filesystem::path& journal, const JobRecord& record);

struct JournalContents {
  std::vector<JobRecord> records;  // the last ones asked for, oldest first
  std::size_t unreadableLines = 0;
  bool found = false;              // false when there is no journal yet
};

// At most `last` records from the end; a line that is not a JSON object is
// counted and passed over.
JournalContents ReadJournal(const std::filesystem::path& journal, std::size_t last);

}  // namespace vortaboot::operations
