#include "cli/several_ports.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <thread>

#include "cli/exit_codes.h"
#include "cli/job_session.h"
#include "cli/progress_line.h"
#include "link/qv_rs232.h"
#include "platform/executable_path.h"
#include "platform/stop_signals.h"
#include "platform/worker_process.h"

namespace vortaboot::cli {
namespace {

struct PortResult {
  int port = 0;
  int status = kJobFailed;
  std::string output;    // the worker's standard output: its JSON record
  std::string lastError; // the last line it wrote on standard error
  double seconds = 0;
};

// Every port named must stand for a device before any worker starts; none
// is opened to find out.
std::vector<int> portsToUse(const CommandLine& line, platform::PortProvider& ports) {
  std::vector<int> mapped;
  for (int n = 1; n <= link::TQV_RS::kPortCount; ++n) {
    if (!ports.deviceName(n).empty()) mapped.push_back(n);
  }
  if (line.allPorts && mapped.empty()) throw UsageError("--port all: COM-порты не найдены (см. vortaboot-cli ports)");
  if (line.allPorts) return mapped;
  for (int port : line.ports) {
    if (std::find(mapped.begin(), mapped.end(), port) == mapped.end()) {
      throw UsageError("COM" + std::to_string(port) + " не найден; ни одна работа не начата (см. vortaboot-cli ports)");
    }
  }
  return line.ports;
}

// Each device's settings go to a folder of their own, DIR/settings-COMn, so
// that files saved in the same minute can never be taken for another
// device's. Never DIR/COMn: Windows takes COM1 to COM9 as the ports
// themselves wherever they stand in a path.
std::filesystem::path folderFor(const CommandLine& line, int port) {
  if (line.verb != Verb::ReadSettings && line.verb != Verb::Upgrade) return line.folder;
  const auto folder = line.folder / ("settings-COM" + std::to_string(port));
  std::error_code error;
  std::filesystem::create_directory(folder, error);
  if (!std::filesystem::is_directory(folder, error) || std::filesystem::is_symlink(folder, error)) {
    throw UsageError("не удалось создать папку " + folder.string() + " для файлов настроек COM" +
                     std::to_string(port));
  }
  return folder;
}

std::string formatSeconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f с", seconds);
  return text;
}

// Pads to `width` characters as the terminal shows them.
std::string padded(const std::string& text, std::size_t width) {
  const std::size_t shown = DisplayWidth(text);
  return text + std::string(shown < width ? width - shown : 0, ' ');
}

// The table keeps a row to a line; the whole message was shown above it,
// marked with the port.
std::string firstLine(const std::string& message) {
  constexpr std::size_t kWidest = 60;
  return CutToWidth(message.substr(0, message.find('\n')), kWidest);
}

struct SummaryRow {
  std::string port, device, result, time, file;
};

// The worker's record: a job's, or upgrade's with its steps.
SummaryRow rowFor(const PortResult& result) {
  SummaryRow row{"COM" + std::to_string(result.port), "-", "", formatSeconds(result.seconds), ""};
  const auto json = nlohmann::json::parse(result.output, nullptr, false);
  if (!json.is_object()) {
    row.result = "сбой (код " + std::to_string(result.status) + ")" +
                 (result.lastError.empty() ? "" : ": " + result.lastError);
    return row;
  }
  std::vector<operations::JobRecord> steps;
  if (json.contains("steps") && json["steps"].is_array()) {
    for (const auto& step : json["steps"]) steps.push_back(operations::JobRecordFromJson(step));
  } else {
    steps.push_back(operations::JobRecordFromJson(json));
  }
  for (const auto& step : steps) {
    if (step.deviceType && step.deviceVersion && row.device == "-") {
      char text[48];
      std::snprintf(text, sizeof text, "0x%02X 0x%04X", *step.deviceType, *step.deviceVersion);
      row.device = text;
    }
    const bool listed = (", " + row.file + ", ").find(", " + step.fileName + ", ") != std::string::npos;
    if (!step.fileName.empty() && !listed) row.file += (row.file.empty() ? "" : ", ") + step.fileName;
  }
  const auto& last = steps.empty() ? operations::JobRecord{} : steps.back();
  row.result = result.status == kSuccess ? "успех" : "ошибка " + std::to_string(result.status) + ": " + firstLine(last.message);
  return row;
}

void printSummary(const std::vector<PortResult>& results, std::ostream& out) {
  std::vector<SummaryRow> rows{{"Порт", "МК (тип, версия)", "Результат", "Время", "Файл"}};
  for (const auto& result : results) rows.push_back(rowFor(result));
  std::size_t widths[4] = {};
  for (const auto& row : rows) {
    const std::string* cells[] = {&row.port, &row.device, &row.result, &row.time};
    for (int i = 0; i < 4; ++i) widths[i] = std::max(widths[i], DisplayWidth(*cells[i]));
  }
  for (const auto& row : rows) {
    out << padded(row.port, widths[0]) << "  " << padded(row.device, widths[1]) << "  "
        << padded(row.result, widths[2]) << "  " << padded(row.time, widths[3]) << "  " << row.file << '\n';
  }
  out << std::flush;
}

// With --json: the workers' records in one array, and for a worker that left
// none, its port, exit status and last message.
void printJson(const std::vector<PortResult>& results, std::ostream& out) {
  nlohmann::json all = nlohmann::json::array();
  for (const auto& result : results) {
    auto record = nlohmann::json::parse(result.output, nullptr, false);
    if (!record.is_object()) {
      record = {{"port", {{"com", result.port}}}, {"exit_status", result.status}, {"message", result.lastError}};
    }
    all.push_back(std::move(record));
  }
  out << all.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n' << std::flush;
}

}  // namespace

std::vector<std::string> WorkerArguments(const CommandLine& line, int port, const std::filesystem::path& folder) {
  std::vector<std::string> arguments{JobName(line.verb)};
  if (line.verb != Verb::ReadSettings) arguments.push_back(line.file.string());
  arguments.insert(arguments.end(), {"--port", std::to_string(port), "--json"});
  if (line.verb == Verb::ReadSettings || line.verb == Verb::Upgrade) {
    arguments.insert(arguments.end(), {"--dir", folder.string()});
  }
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
  return arguments;
}

namespace {

// Reads one worker's lines to its end: standard error goes on marked with
// the port, standard output is its record.
void pump(platform::WorkerProcess& worker, PortResult& result, std::mutex& errLock, std::ostream& err) {
  const std::string tag = "[COM" + std::to_string(result.port) + "] ";
  const auto started = std::chrono::steady_clock::now();
  while (auto piece = worker.nextLine()) {
    if (!piece->fromError) {
      result.output += piece->text + "\n";
      continue;
    }
    result.lastError = piece->text;
    std::lock_guard lock(errLock);
    err << tag << piece->text << '\n' << std::flush;
  }
  result.status = worker.wait();
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// Each stop this process gets goes on to every worker, once, until all ended.
void passStopsOn(std::vector<std::unique_ptr<platform::WorkerProcess>>& workers, const std::atomic<std::size_t>& ended) {
  constexpr auto kLook = std::chrono::milliseconds(50);
  int passed = 0;
  while (ended < workers.size()) {
    std::this_thread::sleep_for(kLook);
    for (; passed < platform::stopCount(); ++passed) {
      for (auto& worker : workers) {
        if (worker) worker->requestStop();
      }
    }
  }
}

}  // namespace

int RunOnSeveralPorts(const CommandLine& line, platform::PortProvider& ports, std::ostream& out,
                      std::ostream& err) {
  const std::vector<int> chosen = portsToUse(line, ports);
  std::vector<std::filesystem::path> folders;
  for (int port : chosen) folders.push_back(folderFor(line, port));
  platform::catchStopSignals();
  const auto program = platform::executablePath();
  std::vector<PortResult> results(chosen.size());
  std::vector<std::unique_ptr<platform::WorkerProcess>> workers(chosen.size());
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    results[i].port = chosen[i];
    std::string problem;
    workers[i] = platform::WorkerProcess::Start(program, WorkerArguments(line, chosen[i], folders[i]), problem);
    if (!workers[i]) results[i].lastError = "не удалось запустить: " + problem;
  }
  std::mutex errLock;
  std::atomic<std::size_t> ended = 0;
  std::vector<std::thread> pumps;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    pumps.emplace_back([&, i] {
      if (workers[i]) pump(*workers[i], results[i], errLock, err);
      ++ended;
    });
  }
  passStopsOn(workers, ended);
  for (auto& thread : pumps) thread.join();
  if (line.json) {
    printJson(results, out);
  } else {
    printSummary(results, out);
  }
  for (const auto& result : results) {
    if (result.status != kSuccess) return kJobFailed;
  }
  return kSuccess;
}

}  // namespace vortaboot::cli
