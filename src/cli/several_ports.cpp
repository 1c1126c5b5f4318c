#include "cli/several_ports.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <sstream>
#include <thread>

#include "cli/exit_codes.h"
#include "cli/ports_summary.h"
#include "cli/worker_report.h"
#include "link/link_messages.h"
#include "link/qv_rs232.h"
#include "operations/journal.h"
#include "operations/new_settings_file.h"
#include "platform/executable_path.h"
#include "platform/journal_file.h"
#include "platform/local_time.h"
#include "platform/utf8_path.h"
#include "platform/stop_signals.h"
#include "platform/worker_process.h"

namespace vortaboot::cli {
namespace {

// The ports the command line names; for all, every mapped one.
std::vector<int> portsNamed(const CommandLine& line, platform::PortProvider& ports) {
  if (!line.allPorts) return line.ports;
  std::vector<int> mapped;
  for (const auto& port : ports.mappedPorts(link::TQV_RS::kPortCount)) mapped.push_back(port.first);
  return mapped;
}

// Each device's settings go to a folder of their own, DIR/settings-COMn, so
// that files saved in the same minute can never be taken for another
// device's. Never DIR/COMn: Windows takes COM1 to COM9 as the ports
// themselves wherever they stand in a path.
std::filesystem::path folderFor(const CommandLine& line, int port) {
  if (line.verb != Verb::ReadSettings && line.verb != Verb::Upgrade) return line.folder;
  return line.folder / ("settings-COM" + std::to_string(port));
}

bool savesSettings(const CommandLine& line) { return line.verb == Verb::ReadSettings || line.verb == Verb::Upgrade; }

// Why `port` cannot be used, learnt without opening it (an open can reset
// the device behind it); empty when nothing stands in the way. That another
// program holds the port shows only when its worker opens it.
std::string portProblem(int port, platform::PortProvider& ports) {
  const platform::OpenFailure failure = ports.checkWithoutOpening(port);
  if (failure == platform::OpenFailure::None) return "";
  return link::message::PortNotOpened(port, ports.deviceName(port), {nullptr, failure, {}});
}

// Creates the port's settings folder; why it cannot hold a new file, if so.
std::string folderProblem(const CommandLine& line, int port) {
  if (!savesSettings(line)) return "";
  const auto folder = folderFor(line, port);
  std::error_code error;
  std::filesystem::create_directory(folder, error);
  if (std::filesystem::is_symlink(folder, error)) {
    return "Нельзя сохранить файл настроек в папку " + platform::Utf8Of(folder) + ": это ссылка.";
  }
  return operations::SettingsFolderProblem(folder).value_or("");
}

// The record of a port on which the refused run did not start.
operations::JobRecord refusedRecord(const CommandLine& line, const JobInput& input, int port,
                                    platform::PortProvider& ports, const std::string& problem) {
  auto record = ParentRecord(line.verb, input, port, port > 0 ? ports.deviceName(port) : "");
  record.outcome = operations::JobOutcome::Refused;
  record.message =
      problem.empty() ? "Работа на COM" + std::to_string(port) + " не начата: не готовы другие порты." : problem;
  record.exitStatus = ExitStatusOf(record.outcome, 0);
  return record;
}

// Journals each record; a journal that cannot be written is a warning.
void journal(const operations::JobRecord& record, std::ostream& err) {
  const std::string warning = operations::AppendToJournal(platform::JournalFile(), record);
  if (!warning.empty()) err << "Предупреждение: " << warning << '\n' << std::flush;
}

// The records in one JSON array, each as the journal writes it; a worker's
// own is passed on as it printed it.
void printJsonArray(const std::vector<std::string>& objects, std::ostream& out) {
  out << '[';
  for (std::size_t i = 0; i < objects.size(); ++i) out << (i ? "," : "") << objects[i];
  out << "]\n" << std::flush;
}

std::string jsonOf(const operations::JobRecord& record) {
  std::string line = operations::JournalLine(record);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// Every port must stand for a serial device the user may open, and every
// settings folder must take a new file, before any worker starts: a run
// that cannot be done on all is not begun on any. The problems, each
// naming its port; empty when the run may start.
std::vector<std::pair<int, std::string>> runProblems(const CommandLine& line, const std::vector<int>& chosen,
                                                     platform::PortProvider& ports) {
  std::vector<std::pair<int, std::string>> problems;
  if (chosen.empty()) problems.emplace_back(0, "--port all: COM-порты не найдены (см. vortaboot-cli ports)");
  for (int port : chosen) {
    if (auto problem = portProblem(port, ports); !problem.empty()) problems.emplace_back(port, problem);
  }
  if (!problems.empty()) return problems;
  for (int port : chosen) {
    if (auto problem = folderProblem(line, port); !problem.empty()) problems.emplace_back(port, problem);
  }
  return problems;
}

int refuseRun(const CommandLine& line, const JobInput& input, const std::vector<int>& chosen,
              const std::vector<std::pair<int, std::string>>& problems, platform::PortProvider& ports,
              std::ostream& out, std::ostream& err) {
  err << "vortaboot-cli: ";
  for (const auto& [port, problem] : problems) err << problem << '\n';
  err << "Ни одна работа не начата.\n" << std::flush;
  std::vector<std::string> objects;
  const auto keep = [&](int port, const std::string& problem) {
    const auto record = refusedRecord(line, input, port, ports, problem);
    journal(record, err);
    objects.push_back(jsonOf(record));
  };
  if (chosen.empty()) keep(0, problems.front().second);
  for (int port : chosen) {
    const auto found =
        std::find_if(problems.begin(), problems.end(), [port](const auto& p) { return p.first == port; });
    keep(port, found == problems.end() ? "" : found->second);
  }
  if (line.json) printJsonArray(objects, out);
  return kUsage;
}

}  // namespace

std::vector<std::string> WorkerArguments(const CommandLine& line, int port, const std::filesystem::path& folder) {
  std::vector<std::string> arguments{JobName(line.verb), "--port", std::to_string(port), "--json"};
  if (savesSettings(line)) arguments.insert(arguments.end(), {"--dir", platform::Utf8Of(folder)});
  arguments.insert(arguments.end(), {"--line", LineName(line.portType)});
  if (line.waitSeconds) {
    std::ostringstream seconds;
    seconds.precision(17);
    seconds << *line.waitSeconds;
    arguments.insert(arguments.end(), {"--wait", seconds.str()});
  }
  if (line.trace) arguments.push_back("--trace");
  if (line.verify && line.verb == Verb::WriteSettings) arguments.push_back("--verify");
  if (line.quiet) arguments.push_back("--quiet");
  // After "--", a file whose name starts with "-" is still the file.
  if (line.verb != Verb::ReadSettings) arguments.insert(arguments.end(), {"--", platform::Utf8Of(line.file)});
  return arguments;
}

namespace {

// Reads one worker's lines to its end: standard error goes on marked with
// the port, standard output is its record.
void pump(platform::WorkerProcess& worker, WorkerReport& report, std::mutex& errLock, std::ostream& err) {
  const std::string tag = "[COM" + std::to_string(report.port) + "] ";
  const auto started = std::chrono::steady_clock::now();
  while (auto piece = worker.nextLine()) {
    if (!piece->fromError) {
      report.output += piece->text + "\n";
      continue;
    }
    report.takeErrorLine(piece->text);
    std::lock_guard lock(errLock);
    err << tag << piece->text << '\n' << std::flush;
  }
  report.status = worker.wait();
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// Each stop this process gets goes on to every worker, once and of the kind
// it was, until all ended.
void passStopsOn(std::vector<std::unique_ptr<platform::WorkerProcess>>& workers,
                 const std::atomic<std::size_t>& ended) {
  constexpr auto kLook = std::chrono::milliseconds(50);
  int passed = 0;
  while (ended < workers.size()) {
    std::this_thread::sleep_for(kLook);
    for (; passed < platform::stopCount(); ++passed) {
      for (auto& worker : workers) {
        if (worker) worker->requestStop(platform::stopKind(passed));
      }
    }
  }
}

// The files a port's job used or saved, named by this process's own bytes:
// a name that is not UTF-8 may have reached it changed in a worker's JSON.
std::vector<std::filesystem::path> filesOf(const CommandLine& line, const std::vector<operations::JobRecord>& records,
                                           int port) {
  std::vector<std::filesystem::path> files;
  for (const auto& record : records) {
    if (record.fileName.empty()) continue;
    const bool saved = record.job == JobName(Verb::ReadSettings) ||
                       (line.verb == Verb::Upgrade && record.job == JobName(Verb::WriteSettings));
    auto file = saved ? std::filesystem::absolute(folderFor(line, port)).lexically_normal() /
                            std::filesystem::path(record.fileName).filename()
                      : line.file;
    if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(std::move(file));
  }
  return files;
}

// The worker's records, or the one this process writes for a worker that
// left none, journalled here since the worker could not.
std::vector<operations::JobRecord> concludePort(const CommandLine& line, const JobInput& input,
                                                const WorkerReport& report, std::string& json, std::ostream& err) {
  if (LeftRecord(report)) {
    json = report.output.substr(0, report.output.find_last_not_of("\r\n") + 1);
    return RecordsOf(report);
  }
  const auto record = RecordOfLostWorker(report, line, input);
  journal(record, err);
  json = jsonOf(record);
  return {record};
}

}  // namespace

int RunOnSeveralPorts(const CommandLine& line, const JobInput& input, platform::PortProvider& ports, std::ostream& out,
                      std::ostream& err) {
  const std::vector<int> chosen = portsNamed(line, ports);
  if (const auto problems = runProblems(line, chosen, ports); !problems.empty()) {
    return refuseRun(line, input, chosen, problems, ports, out, err);
  }
  platform::catchStopSignals();
  const auto program = platform::executablePath();
  std::vector<WorkerReport> reports(chosen.size());
  std::vector<std::unique_ptr<platform::WorkerProcess>> workers(chosen.size());
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    auto& report = reports[i];
    report.port = chosen[i];
    report.portDevice = ports.deviceName(chosen[i]);
    report.startTime = platform::LocalTimeIso8601();
    workers[i] = platform::WorkerProcess::Start(program, WorkerArguments(line, chosen[i], folderFor(line, chosen[i])),
                                                report.startProblem);
  }
  std::mutex errLock;
  std::atomic<std::size_t> ended = 0;
  std::vector<std::thread> pumps;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    pumps.emplace_back([&, i] {
      if (workers[i]) pump(*workers[i], reports[i], errLock, err);
      ++ended;
    });
  }
  passStopsOn(workers, ended);
  for (auto& thread : pumps) thread.join();

  std::vector<std::string> objects(reports.size());
  std::vector<PortOutcome> outcomes;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    auto records = concludePort(line, input, reports[i], objects[i], err);
    auto files = filesOf(line, records, reports[i].port);
    outcomes.push_back({reports[i].port, reports[i].status, std::move(records), std::move(files), reports[i].seconds});
  }
  if (line.json) {
    printJsonArray(objects, out);
  } else {
    PrintPortsSummary(outcomes, out);
  }
  const bool allSucceeded =
      std::all_of(reports.begin(), reports.end(), [](const WorkerReport& report) { return report.status == kSuccess; });
  return allSucceeded ? kSuccess : kJobFailed;
}

}  // namespace vortaboot::cli
