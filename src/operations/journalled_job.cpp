#include "operations/journalled_job.h"

#include "operations/default_error_text.h"
#include "operations/journal.h"
#include "operations/recording_host.h"
#include "platform/local_time.h"

namespace vortaboot::operations {

namespace {

// What a job's closing box says of its end: every job reports success in an
// information box, and a failure, or a stop after work was done, in an
// error box.
JobOutcome ClosingBoxOutcome(BoxKind kind, bool cancelSeen) {
  if (kind == BoxKind::Information) return JobOutcome::Completed;
  return cancelSeen ? JobOutcome::Cancelled : JobOutcome::Failed;
}

}  // namespace

JobOutcome RunJournalled(const JobEnvironment& environment, JobRecord& record, const JournalTarget& target,
                         const std::function<JobOutcome(const JobEnvironment&)>& job) {
  record.time = platform::LocalTimeIso8601();
  record.comNumber = environment.link.PortNumber;
  const std::uint32_t started = environment.clock.tickCount();
  bool kept = false;
  const auto keep = [&](JobOutcome outcome) {
    if (kept) return;
    kept = true;
    record.outcome = outcome;
    record.durationSeconds = platform::elapsedSince(started, environment.clock.tickCount()) / 1000.0;
    // What the open port told wins over what was read of the adapter before.
    if (const auto latency = environment.link.PortLatencyMs) record.adapterLatencyMs = static_cast<int>(*latency);
    if (target.conclude) target.conclude(record);
    const std::string warning = AppendToJournal(target.journal, record);
    if (!warning.empty() && target.warn) target.warn(warning);
  };
  BeforeBox beforeBox;
  if (target.keepBeforeClosingBox) {
    beforeBox = [&](BoxKind kind, bool cancelSeen) { keep(ClosingBoxOutcome(kind, cancelSeen)); };
  }
  RecordingHost recorder(environment.host, record, beforeBox);
  try {
    const JobOutcome outcome = job({environment.link, recorder, environment.clock});
    keep(outcome);
    return outcome;
  } catch (const std::exception& error) {
    if (!kept) record.message = DefaultErrorText(error.what());
    keep(JobOutcome::Failed);
    throw;
  }
}

}  // namespace vortaboot::operations
