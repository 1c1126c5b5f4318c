/*
 * Turns what a worker process left behind into job records. takeErrorLine scans each standard
 * error line for the first error, the device identity and the upgrade step, matching the texts
 * printed by TerminalHost::deviceIdentified and RunUpgrade. When the worker's standard output
 * parses as a JSON object, RecordsOf takes its records and LeftRecord returns true. Otherwise
 * RecordOfLostWorker builds a record from ParentRecord and what the lines told, marks it refused
 * or failed, and says what may be left on the device.
 */
#include "cli/worker_report.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "cli/exit_codes.h"
#include "operations/recording_host.h"
#include "platform/local_time.h"
#include "version.h"

namespace vortaboot::cli {
namespace {

constexpr std::string_view kErrorMark = "vortaboot-cli: ";

// The job a worker was doing: an upgrade's step when its lines told which.
Verb jobOf(const WorkerReport& report, const CommandLine& line) {
  // Any job other than an upgrade is its own verb.
  if (line.verb != Verb::Upgrade) return line.verb;
  switch (report.step) {
    case 1:
      return Verb::ReadSettings;
    case 3:
      return Verb::WriteSettings;
    default:
      return Verb::LoadFirmware;  // step 2, or not told: the worst case
  }
}

// What a job cut short anywhere may have left on the device.
std::string aftermath(Verb job, int port) {
  const std::string com = "COM" + std::to_string(port);
  switch (job) {
    case Verb::ReadSettings:
      return "МК не изменён, файл настроек не сохранён.";
    case Verb::WriteSettings:
      return "Настройки в МК могли быть записаны не полностью: запишите их заново на " + com + ".";
    default:
      return "МК может содержать прошивку не полностью: шаг 2 (загрузка прошивки) нужно выполнить заново на " + com +
             ", до конца; до того МК использовать нельзя.";
  }
}

void recordInput(operations::JobRecord& record, Verb job, const JobInput& input) {
  // A file is recorded only when the input carries its image or its settings.
  if (job == Verb::LoadFirmware && input.image) {
    operations::RecordFile(record, input.file, input.image->FileBytes());
  }
  if (job == Verb::WriteSettings && input.settings) {
    operations::RecordFile(
        record, input.file,
        operations::ComposeSettingsFile(input.settings->deviceVersion, input.settings->settingsData));
  }
}

// `digits` digits in `base` at the start of `text`, taken off it.
std::optional<int> numberAt(std::string_view& text, std::size_t digits, int base) {
  // E.g. "2A, версия" with 2 digits in base 16 gives 42 and leaves ", версия"; too few characters
  // or a non-digit within the count gives nullopt and leaves text unchanged.
  int value = 0;
  if (text.size() < digits) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + digits, value, base);
  if (error != std::errc() || end != text.data() + digits) return std::nullopt;
  text.remove_prefix(digits);
  return value;
}

bool takePrefix(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// "МК: тип 0x2A, версия 0x0104", as the worker's terminal shows the device.
std::optional<DeviceIdentity> identityIn(std::string_view line) {
  // Strict: exactly two and four hex digits and nothing after, so "МК: тип 0x2A, версия 0x0104"
  // gives type 42 and version 260.
  if (!takePrefix(line, "МК: тип 0x")) return std::nullopt;
  const auto type = numberAt(line, 2, 16);
  if (!type || !takePrefix(line, ", версия 0x")) return std::nullopt;
  const auto version = numberAt(line, 4, 16);
  if (!version || !line.empty()) return std::nullopt;
  return DeviceIdentity{*type, *version};
}

// "Шаг 2 из 3: ...", as an upgrade announces each step.
std::optional<int> stepIn(std::string_view line) {
  // Needs one digit from 1 to 3 followed by " из 3:"; the advice text "Шаг 2 из 3 (" does not
  // match because it has no colon.
  if (!takePrefix(line, "Шаг ")) return std::nullopt;
  const auto step = numberAt(line, 1, 10);
  if (!step || *step < 1 || *step > 3 || !line.starts_with(" из 3:")) return std::nullopt;
  return step;
}

}  // namespace

void WorkerReport::takeErrorLine(const std::string& line) {
  // Only the first marked error is kept; for device and step, a later line replaces an earlier
  // one.
  if (firstError.empty() && line.starts_with(kErrorMark)) firstError = line.substr(kErrorMark.size());
  if (auto told = identityIn(line)) device = told;
  if (auto told = stepIn(line)) step = *told;
}

std::vector<operations::JobRecord> RecordsOf(const WorkerReport& report) {
  // Parsing without exceptions: bad or empty output gives a discarded value, which is not an
  // object, so the result is empty.
  const auto json = nlohmann::json::parse(report.output, nullptr, false);
  if (!json.is_object()) return {};
  std::vector<operations::JobRecord> records;
  // An upgrade summary holds its records under "steps"; any other object is one job's record.
  if (json.contains("steps") && json["steps"].is_array()) {
    for (const auto& step : json["steps"]) records.push_back(operations::JobRecordFromJson(step));
  } else {
    records.push_back(operations::JobRecordFromJson(json));
  }
  return records;
}

bool LeftRecord(const WorkerReport& report) { return nlohmann::json::parse(report.output, nullptr, false).is_object(); }

operations::JobRecord ParentRecord(Verb job, const JobInput& input, int port, const std::string& portDevice) {
  operations::JobRecord record;
  record.time = platform::LocalTimeIso8601();
  record.programVersion = kVersion;
  // An upgrade's record names the firmware file as its input, because recordInput is asked for
  // LoadFirmware.
  record.job = JobName(job);
  // A port of 0 or less leaves comNumber unset.
  if (port > 0) record.comNumber = port;
  record.portDevice = portDevice;
  recordInput(record, job == Verb::Upgrade ? Verb::LoadFirmware : job, input);
  return record;
}

operations::JobRecord RecordOfLostWorker(const WorkerReport& report, const CommandLine& line, const JobInput& input) {
  operations::JobRecord record = ParentRecord(jobOf(report, line), input, report.port, report.portDevice);
  // The worker's start time replaces the moment this record was made.
  record.time = report.startTime;
  if (report.device) {
    record.deviceType = report.device->type;
    record.deviceVersion = report.device->version;
  }
  // E.g. 1.23456 s becomes 1234.56, rounds to 1235, and gives 1.235 s.
  record.durationSeconds = std::round(report.seconds * 1000) / 1000;  // to the millisecond, as a job's own
  record.exitStatus = report.status;
  const std::string com = "COM" + std::to_string(report.port);
  // The checks run in order: a worker that never started, then a usage refusal with its message,
  // then any other ending counts as failed.
  if (!report.startProblem.empty()) {
    record.outcome = operations::JobOutcome::Refused;
    record.message = "Работа на " + com + " не началась: не удалось запустить её процесс: " + report.startProblem + ".";
  } else if (report.status == kUsage && !report.firstError.empty()) {
    // Refused before its port was opened: the device was not touched.
    record.outcome = operations::JobOutcome::Refused;
    record.message = report.firstError;
  } else {
    record.outcome = operations::JobOutcome::Failed;
    // E.g. "Работа на COM3 оборвалась (код 2): <first error>, не сообщив итога." followed by the
    // aftermath text for the job.
    record.message = "Работа на " + com + " оборвалась (код " + std::to_string(report.status) + ")" +
                     (report.firstError.empty() ? "" : ": " + report.firstError) + ", не сообщив итога. " +
                     aftermath(jobOf(report, line), report.port);
  }
  return record;
}

}  // namespace vortaboot::cli
