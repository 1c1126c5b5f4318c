#pragma once
// A job run so that it leaves one record in the journal, whoever runs it.

#include <filesystem>
#include <functional>
#include <string>

#include "operations/device_job.h"
#include "operations/job_record.h"

namespace vortaboot::operations {

struct JournalTarget {
  std::filesystem::path journal;                 // empty: nowhere to write, which is warned about
  std::function<void(const std::string&)> warn;  // told when the journal cannot be written
  // The caller's last word on the record before it is kept (its own names
  // for outcomes, an exit status). For an error the job let out it runs
  // while that error is being handled, so std::current_exception names it.
  std::function<void(JobRecord&)> conclude;
  // Keep the record as the job's closing box is about to show, not once it
  // is closed: a box may stand open for long, and a program ended under it
  // must not lose the record of what was done.
  bool keepBeforeClosingBox = false;
};

// Runs `job` with `record` filling in as it goes (time, port, identity,
// file, units, message, outcome, duration) and appends the record, once. An
// error the job does not catch is recorded as a failure and passed on.
JobOutcome RunJournalled(const JobEnvironment& environment, JobRecord& record, const JournalTarget& target,
                         const std::function<JobOutcome(const JobEnvironment&)>& job);

}  // namespace vortaboot::operations
