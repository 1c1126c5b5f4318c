#include "operations/journalled_job.h"

#include "operations/default_error_text.h"
#include "operations/journal.h"
#include "operations/recording_host.h"
#include "platform/local_time.h"

namespace vortaboot::operations {

const char* OutcomeName(JobOutcome outcome) {
  switch (outcome) {
    case JobOutcome::Completed: return "completed";
    case JobOutcome::Failed: return "failed";
    case JobOutcome::Cancelled: return "cancelled";
    case JobOutcome::NoFile: return "no-file";
  }
  return "";
}

JobOutcome RunJournalled(const JobEnvironment& environment, JobRecord& record, const JournalTarget& target,
                         const std::function<JobOutcome(const JobEnvironment&)>& job) {
  record.time = platform::LocalTimeIso8601();
  record.comNumber = environment.link.PortNumber;
  RecordingHost recorder(environment.host, record);
  const std::uint32_t started = environment.clock.tickCount();
  const auto keep = [&] {
    record.durationSeconds = platform::elapsedSince(started, environment.clock.tickCount()) / 1000.0;
    if (target.conclude) target.conclude(record);
    const std::string warning = AppendToJournal(target.journal, record);
    if (!warning.empty() && target.warn) target.warn(warning);
  };
  try {
    const JobOutcome outcome = job({environment.link, recorder, environment.clock});
    record.outcome = OutcomeName(outcome);
    keep();
    return outcome;
  } catch (const std::exception& error) {
    record.outcome = "failed";
    record.message = DefaultErrorText(error.what());
    keep();
    throw;
  }
}

}  // namespace vortaboot::operations
