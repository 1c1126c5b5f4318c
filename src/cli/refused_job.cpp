#include "cli/refused_job.h"

#include "cli/job_session.h"
#include "operations/journal.h"
#include "platform/journal_file.h"
#include "platform/local_time.h"
#include "platform/utf8_path.h"
#include "version.h"

namespace vortaboot::cli {

int KeepRefusedJob(const CommandLine& line, const std::string& message, int status, std::ostream& out,
                   std::ostream& err, const char* outcome) {
  operations::JobRecord record;
  record.time = platform::LocalTimeIso8601();
  record.programVersion = kVersion;
  record.job = JobName(line.verb);
  record.comNumber = line.port;
  record.portDevice = line.portDevice;
  record.fileName = platform::Utf8Of(line.file);
  record.outcome = outcome;
  record.message = message;
  record.exitStatus = status;
  const std::string warning = operations::AppendToJournal(platform::JournalFile(), record);
  if (!warning.empty()) err << "Предупреждение: " << warning << '\n' << std::flush;
  if (line.json) out << operations::JournalLine(record) << std::flush;
  return status;
}

}  // namespace vortaboot::cli
