#include "cli/job_session.h"

#include <sstream>
#include <system_error>

#include "cli/exit_codes.h"
#include "operations/adapter_record.h"
#include "operations/job_kind.h"
#include "operations/job_link.h"
#include "operations/journal.h"
#include "operations/journalled_job.h"
#include "operations/latency_advice.h"
#include "operations/load_firmware_job.h"
#include "operations/read_settings_job.h"
#include "operations/recording_host.h"
#include "operations/write_settings_job.h"
#include "platform/journal_file.h"
#include "platform/port_listing.h"
#include "version.h"
#include "platform/priority.h"
#include "platform/stop_signals.h"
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

std::vector<int> availableNumbers(const link::TQV_RS& rs) {
  std::vector<int> numbers;
  for (int n = 1; n <= link::TQV_RS::kPortCount; ++n) {
    if (rs.PortAvailable[n]) numbers.push_back(n);
  }
  return numbers;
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

// As the user wrote it, near enough: 2.5, not 2.500000.
std::string SecondsOf(double seconds) {
  std::ostringstream text;
  text << seconds;
  return text.str();
}

}  // namespace

const char* JobName(Verb job) {
  switch (job) {
    case Verb::ReadSettings:
      return operations::JobKindName(operations::JobKind::ReadSettings);
    case Verb::LoadFirmware:
      return operations::JobKindName(operations::JobKind::LoadFirmware);
    case Verb::WriteSettings:
      return operations::JobKindName(operations::JobKind::WriteSettings);
    case Verb::Upgrade:
      return "upgrade";
    default:
      return "";
  }
}

JobSession::JobSession(const CommandLine& line, platform::PortProvider& ports, std::ostream& out, std::ostream& err)
    : line_(line),
      ports_(ports),
      out_(out),
      err_(err),
      clock_(platform::systemClock()),
      host_(out, err, terminalOptions(line), clock_),
      linkUi_(host_),
      rs_({ports, clock_, platform::systemPriority(), linkUi_}),
      trace_(err) {
  operations::SetUpLinkForJobs(rs_, line.portType);
  if (line.trace) rs_.setFrameObserver(&trace_);
}

// The port the user named must exist: on the command line an explicit
// choice is never replaced by another port. With --wait, a port that is
// not there yet is waited for first.
PortChoice JobSession::choosePort() {
  const bool portNamed = line_.port || !line_.portDevice.empty();
  const bool waitForAny = !portNamed && line_.waitSeconds && rs_.PortNumber == 0;
  linkUi_.stopHolding(!portNamed && !waitForAny);
  if (waitForAny) {
    const PortChoice waited = waitForPort("COM-порт", [this] { return rs_.ScanPorts() > 0; });
    if (waited != PortChoice::Chosen) return refuseAfterWait(waited, "COM-порт");
    rs_.PortNumber = rs_.FirstAvailablePort();
  }
  std::optional<int> wanted = line_.port;
  if (!line_.portDevice.empty()) {
    wanted = comNumberOfDevice(line_.portDevice, ports_);
    if (!wanted) {
      throw UsageError("устройству " + line_.portDevice + " не сопоставлен COM-номер; доступные порты: " +
                       availablePorts(rs_, ports_) + ". Сопоставьте его ссылкой comN в папке портов (см. README)");
    }
  }
  if (!wanted && rs_.PortNumber != 0) {
    wanted = platform::DefaultPort(platform::DescribePresentPorts(ports_, availableNumbers(rs_)));
    if (!wanted) {
      throw UsageError("есть только Bluetooth-порты: " + availablePorts(rs_, ports_) +
                       "; сам такой порт не выбирается, укажите его: --port N");
    }
  }
  if (wanted && !rs_.PortAvailable[*wanted]) {
    // Only a port that is not there is waited for: one that stands for
    // something else than a serial device will not become one.
    if (!line_.waitSeconds || ports_.checkWithoutOpening(*wanted) != platform::OpenFailure::Gone) {
      throw UsageError("COM" + std::to_string(*wanted) +
                       " недоступен; доступные порты: " + availablePorts(rs_, ports_));
    }
    // Ready once it could be opened as far as can be told: udev gives a new
    // device its group a moment after it appears. Found but still refused
    // when the wait ends, the open says why.
    const int n = *wanted;
    const std::string port = "COM" + std::to_string(n);
    const PortChoice waited =
        waitForPort(port, [this, n] { return ports_.checkWithoutOpening(n) == platform::OpenFailure::None; });
    const bool foundButRefused = waited == PortChoice::NeverAppeared && rs_.PortExists(n);
    if (waited != PortChoice::Chosen && !foundButRefused) return refuseAfterWait(waited, port);
    rs_.PortAvailable[n] = true;
  }
  if (wanted) rs_.PortNumber = *wanted;
  if (rs_.PortNumber == 0) return PortChoice::NoFreePort;  // "no free port" was shown already
  host_.note("Порт: COM" + std::to_string(rs_.PortNumber) + " (" + ports_.deviceName(rs_.PortNumber) + ")");
  return PortChoice::Chosen;
}

// An adapter may be plugged in after the program started: its port is
// looked for again, without opening anything, until `ready` or the wait
// runs out.
PortChoice JobSession::waitForPort(const std::string& port, const std::function<bool()>& ready) {
  const std::uint32_t started = clock_.tickCount();
  const std::string seconds = SecondsOf(*line_.waitSeconds);
  host_.note(port + " не найден; ожидание до " + seconds + " с.");
  for (;;) {
    if (ready()) return PortChoice::Chosen;
    if (platform::stopRequested()) return PortChoice::Interrupted;
    if (platform::elapsedSince(started, clock_.tickCount()) / 1000.0 >= *line_.waitSeconds) {
      return PortChoice::NeverAppeared;
    }
    clock_.sleep(kPortLookPauseMs);
  }
}

PortChoice JobSession::refuseAfterWait(PortChoice waited, const std::string& port) {
  portWaitMessage_ = waited == PortChoice::Interrupted
                         ? kInterrupted
                         : port + " не появился за " + SecondsOf(*line_.waitSeconds) + " с.";
  host_.showError(portWaitMessage_);
  return waited;
}

JobOutcome JobSession::runJob(Verb job, const operations::JobEnvironment& environment, JobInput& input) {
  switch (job) {
    case Verb::ReadSettings:
      // Absolute, so the closing message names exactly where the file went.
      return operations::RunReadSettingsJob(
          environment, {std::filesystem::absolute(line_.folder).lexically_normal(), operations::CurrentLocalTime},
          input.deviceCheck);
    case Verb::LoadFirmware:
      return operations::RunLoadFirmwareJob(environment, std::move(*input.image));
    default:
      return operations::RunWriteSettingsJob(environment, std::move(*input.settings), {.verify = line_.verify});
  }
}

int JobSession::run(Verb job, JobInput input, operations::JobRecord& record, bool printJson) {
  record = {};
  record.programVersion = kVersion;
  record.job = JobName(job);
  record.portDevice = ports_.deviceName(rs_.PortNumber);
  const platform::PortAdapter adapter = platform::describeAdapter(rs_.PortNumber, record.portDevice);
  operations::RecordAdapter(record, adapter);
  if (input.image) operations::RecordFile(record, input.file, input.image->FileBytes());
  if (input.settings) {
    operations::RecordFile(
        record, input.file,
        operations::ComposeSettingsFile(input.settings->deviceVersion, input.settings->settingsData));
  }
  host_.setFile(input.file);
  int status = kJobFailed;
  const operations::JournalTarget target{
      platform::JournalFile(),
      [this](const std::string& warning) { err_ << "Предупреждение: " << warning << '\n'
                                                << std::flush; },
      [this, &status](operations::JobRecord& concluded) { status = conclude(concluded); }};
  if (const auto advice = operations::LatencyAdvice(rs_.PortNumber, adapter)) target.warn(*advice);
  try {
    operations::RunJournalled(
        {rs_, host_, clock_}, record, target,
        [this, job, &input](const operations::JobEnvironment& environment) { return runJob(job, environment, input); });
  } catch (const std::exception&) {
    // Shown and journalled already.
  }
  if (printJson) out_ << operations::JournalLine(record) << std::flush;
  return status;
}

// The exit status, with the outcomes the command line tells apart.
int JobSession::conclude(operations::JobRecord& record) {
  if (std::current_exception()) return concludeError(record);
  if (record.outcome == JobOutcome::Cancelled) return concludeCancelled(record);
  return settle(record, record.outcome);
}

int JobSession::concludeError(operations::JobRecord& record) {
  try {
    throw;
  } catch (const Interrupted&) {
    return concludeInterrupted(record);
  } catch (const std::exception&) {
    host_.showError(record.message);  // the error's text, as the window would show it
    return settle(record, JobOutcome::Failed);
  }
}

// Only a stop signal or --wait running out cancels a job here.
int JobSession::concludeCancelled(operations::JobRecord& record) {
  if (!host_.waitExpired()) return concludeInterrupted(record);
  record.message = "Загрузчик не ответил за " + SecondsOf(*line_.waitSeconds) + " с.";
  host_.showError(record.message);
  return settle(record, JobOutcome::WaitExpired);
}

// What the job said as it stopped (how far a load got, and what that
// leaves) stays in the record after "Прервано.".
int JobSession::concludeInterrupted(operations::JobRecord& record) {
  host_.showError(kInterrupted);
  record.message = record.message.empty() ? kInterrupted : std::string(kInterrupted) + " " + record.message;
  return settle(record, JobOutcome::Interrupted);
}

int JobSession::settle(operations::JobRecord& record, JobOutcome outcome) {
  record.outcome = outcome;
  record.exitStatus = ExitStatusOf(outcome, platform::stopExitStatus());
  return *record.exitStatus;
}

}  // namespace vortaboot::cli
