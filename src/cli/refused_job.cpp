/*
 * Builds the record of a job that ended before its port was opened, from the command line, the
 * local time and the program version. It appends the record to the journal, prints it on `out` as
 * a JSON line when --json was given, and returns the exit status stored in it. A journal that
 * cannot be written only adds a warning on `err`.
 */
#include "cli/refused_job.h"

#include "cli/exit_codes.h"
#include "cli/job_session.h"
#include "operations/journal.h"
#include "platform/journal_file.h"
#include "platform/local_time.h"
#include "platform/stop_signals.h"
#include "platform/utf8_path.h"
#include "version.h"

namespace vortaboot::cli {

int KeepRefusedJob(const CommandLine& line, const std::string& message, operations::JobOutcome refusal,
                   std::ostream& out, std::ostream& err) {
  operations::JobRecord record;
  record.time = platform::LocalTimeIso8601();
  record.programVersion = kVersion;
  record.job = JobName(line.verb);
  record.comNumber = line.port;
  record.portDevice = line.portDevice;
  record.fileName = platform::Utf8Of(line.file);
  record.outcome = refusal;
  record.message = message;
  record.exitStatus = ExitStatusOf(refusal, platform::stopExitStatus());
  const std::string warning = operations::AppendToJournal(platform::JournalFile(), record);
  if (!warning.empty()) err << "Предупреждение: " << warning << '\n' << std::flush;
  if (line.json) out << operations::JournalLine(record) << std::flush;
  return *record.exitStatus;
}

}  // namespace vortaboot::cli
