#include "cli/job_session.h"

#include <sstream>
#include <system_error>

#include "cli/exit_codes.h"
#include "cli/interrupts.h"
#include "operations/default_error_text.h"
#include "operations/journal.h"
#include "operations/load_firmware_job.h"
#include "operations/read_settings_job.h"
#include "operations/recording_host.h"
#include "operations/write_settings_job.h"
#include "platform/journal_file.h"
#include "platform/local_time.h"
#include "platform/priority.h"
#include "platform/terminal.h"

namespace vortaboot::cli {
namespace {

using operations::JobOutcome;

TerminalOptions terminalOptions(const CommandLine& line) {
  const int columns = platform::StandardErrorColumns();
  return {.redrawProgress = platform::StandardErrorIsTerminal(),
          .columns = columns > 0 ? columns : 80,
          .file = line.file,
          .waitSeconds = line.waitSeconds,
          .quiet = line.quiet,
          .informationToError = line.json || line.verb == Verb::Upgrade};
}

std::string availablePorts(const link::TQV_RS& rs, platform::PortProvider& ports) {
  std::string list;
  for (int n = 1; n <= link::TQV_RS::kPortCount; ++n) {
    if (!rs.PortAvailable[n]) continue;
    list += (list.empty() ? "" : ", ") + ("COM" + std::to_string(n)) + " (" + ports.deviceName(n) + ")";
  }
  return list.empty() ? "нет" : list;
}

// The COM number whose device is `path`, links followed on both sides;
// nothing is opened to find out.
std::optional<int> comNumberOfDevice(const std::string& path, platform::PortProvider& ports) {
  std::error_code error;
  const auto wanted = std::filesystem::canonical(path, error);
  if (error) return std::nullopt;
  for (int n = 1; n <= link::TQV_RS::kPortCount; ++n) {
    const std::string device = ports.deviceName(n);
    if (!device.empty() && std::filesystem::canonical(device, error) == wanted && !error) return n;
  }
  return std::nullopt;
}

}  // namespace

const char* JobName(Verb job) {
  switch (job) {
    case Verb::ReadSettings: return "read-settings";
    case Verb::LoadFirmware: return "load-firmware";
    case Verb::WriteSettings: return "write-settings";
    case Verb::Upgrade: return "upgrade";
    default: return "";
  }
}

JobSession::JobSession(const CommandLine& line, platform::PortProvider& ports, std::ostream& out,
                       std::ostream& err)
    : line_(line),
      ports_(ports),
      out_(out),
      err_(err),
      clock_(platform::systemClock()),
      host_(out, err, terminalOptions(line), clock_),
      rs_({ports, clock_, platform::systemPriority(), host_}),
      trace_(err) {
  rs_.SetBaudRate(19200);
  rs_.SetPortOpen(false);
  rs_.SetPortType(2);
  rs_.ReplyTimeout = 100;
  if (line.trace) rs_.setFrameObserver(&trace_);
}

// The port the user named must exist: on the command line an explicit
// choice is never replaced by another port.
bool JobSession::choosePort() {
  std::optional<int> wanted = line_.port;
  if (!line_.portDevice.empty()) {
    wanted = comNumberOfDevice(line_.portDevice, ports_);
    if (!wanted) {
      throw UsageError("устройству " + line_.portDevice +
                       " не сопоставлен COM-номер; доступные порты: " + availablePorts(rs_, ports_) +
                       ". Сопоставьте его ссылкой comN в папке портов (см. README)");
    }
  }
  if (wanted && !rs_.PortAvailable[*wanted]) {
    throw UsageError("COM" + std::to_string(*wanted) + " недоступен; доступные порты: " +
                     availablePorts(rs_, ports_));
  }
  if (wanted) rs_.PortNumber = *wanted;
  if (rs_.PortNumber == 0) return false;  // "no free port" was shown already
  host_.note("Порт: COM" + std::to_string(rs_.PortNumber) + " (" + ports_.deviceName(rs_.PortNumber) + ")");
  return true;
}

JobOutcome JobSession::runJob(Verb job, const operations::JobEnvironment& environment) {
  switch (job) {
    case Verb::ReadSettings:
      return operations::RunReadSettingsJob(environment, {line_.folder, operations::CurrentLocalTime});
    case Verb::LoadFirmware:
      return operations::RunLoadFirmwareJob(environment);
    default:
      return operations::RunWriteSettingsJob(environment, {.verify = line_.verify});
  }
}

int JobSession::run(Verb job, const std::filesystem::path& file, operations::JobRecord& record, bool printJson) {
  record = {};
  record.time = platform::LocalTimeIso8601();
  record.programVersion = VORTABOOT_VERSION;
  record.job = JobName(job);
  record.comNumber = rs_.PortNumber;
  record.portDevice = ports_.deviceName(rs_.PortNumber);
  host_.setFile(file);
  operations::RecordingHost recorder(host_, record);
  const std::uint32_t started = clock_.tickCount();
  int status = kJobFailed;
  try {
    switch (runJob(job, {rs_, recorder, clock_})) {
      case JobOutcome::Completed: status = finish(record, kSuccess, "completed"); break;
      case JobOutcome::Failed: status = finish(record, kJobFailed, "failed"); break;
      case JobOutcome::NoFile: status = finish(record, kUsage, "no-file"); break;
      case JobOutcome::Cancelled:
        if (host_.waitExpired()) {
          std::ostringstream text;
          text << "Загрузчик не ответил за " << *line_.waitSeconds << " с.";
          record.message = text.str();
          host_.showError(record.message);
          status = finish(record, kWaitExpired, "wait-expired");
        } else {
          record.message = "Прервано.";
          host_.showError(record.message);
          status = finish(record, kInterrupted, "interrupted");
        }
        break;
    }
  } catch (const Interrupted&) {
    record.message = "Прервано.";
    host_.showError(record.message);
    status = finish(record, kInterrupted, "interrupted");
  } catch (const std::exception& error) {
    record.message = operations::DefaultErrorText(error.what());
    host_.showError(record.message);
    status = finish(record, kJobFailed, "failed");
  }
  record.durationSeconds = platform::elapsedSince(started, clock_.tickCount()) / 1000.0;
  const std::string warning = operations::AppendToJournal(platform::JournalFile(), record);
  if (!warning.empty()) err_ << "Предупреждение: " << warning << '\n' << std::flush;
  if (printJson) out_ << operations::JournalLine(record) << std::flush;
  return status;
}

int JobSession::finish(operations::JobRecord& record, int status, const char* outcome) {
  record.outcome = outcome;
  record.exitStatus = status;
  return status;
}

}  // namespace vortaboot::cli
