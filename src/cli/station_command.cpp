/*
 * Runs the station command. It builds the per-device job line, resolves the slots from a station
 * file or from port numbers, and checks every settings folder; any UsageError in these steps
 * returns kUsage before stop signals are caught or threads start. It then runs one StationSlot
 * thread per slot, all sharing one StationBoard, while the main thread polls the stop count every
 * 50 ms. After joining every thread it returns kJobFailed if any row counts a failure.
 */
#include "cli/station_command.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "cli/exit_codes.h"
#include "cli/job_command.h"
#include "cli/port_choice.h"
#include "cli/station_board.h"
#include "cli/station_file.h"
#include "cli/station_slot.h"
#include "link/qv_rs232.h"
#include "operations/new_settings_file.h"
#include "platform/executable_path.h"
#include "platform/port_listing.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"
#include "platform/utf8_path.h"

namespace vortaboot::cli {
namespace {

// The job each device gets, as a single run on one port would have it.
CommandLine jobLineOf(const CommandLine& line) {
  // json, quiet, trace and the wait time are cleared in the job line; the station's own view still
  // comes from `line` in viewFor.
  CommandLine job = line;
  job.verb = line.stationJob;
  job.json = false;
  job.quiet = false;
  job.trace = false;
  job.waitSeconds.reset();
  return job;
}

// Only these two jobs write a settings file, so only they need per-slot folders prepared.
bool savesSettings(Verb job) { return job == Verb::ReadSettings || job == Verb::Upgrade; }

// The slots the command line names: the station file's, or the ports.
std::vector<SlotPlace> slotsNamed(const CommandLine& line, platform::PortProvider& ports) {
  std::vector<SlotPlace> places;
  // A station file takes precedence over any port options; its slots carry only an adapter, with
  // com left empty.
  if (!line.stationFile.empty()) {
    for (const auto& slot : ReadStationFile(line.stationFile))
      places.push_back({slot.name, std::nullopt, slot.adapter});
    return places;
  }
  CommandLine resolved = line;
  if (!line.portIdentities.empty()) {
    // Port identities are turned into COM numbers against the ports listed now.
    resolved = WithIdentitiesResolved(line, platform::ListPorts(ports, link::TQV_RS::kPortCount));
  }
  std::vector<int> numbers = resolved.ports;
  if (resolved.port) numbers.push_back(*resolved.port);
  // --port all appends every COM number from 1 to kPortCount that has a device name, after any
  // ports listed explicitly; it throws only when nothing at all was collected.
  if (resolved.allPorts) {
    for (int n = 1; n <= link::TQV_RS::kPortCount; ++n) {
      if (!ports.deviceName(n).empty()) numbers.push_back(n);
    }
    if (numbers.empty()) throw UsageError("--port all: COM-порты не найдены (см. vortaboot-cli ports)");
  }
  // Numbered slots are named COMn, e.g. port 7 becomes slot COM7 and folder settings-COM7.
  for (int n : numbers) places.push_back({"COM" + std::to_string(n), n, std::nullopt});
  return places;
}

// Every slot's settings folder must take a new file before any slot starts.
void prepareFolders(const CommandLine& jobLine, const std::vector<SlotPlace>& places) {
  if (!savesSettings(jobLine.verb)) return;
  for (const auto& place : places) {
    const auto folder = SlotFolder(jobLine, place.name);
    std::error_code error;
    // A creation failure is not thrown here; the symlink and SettingsFolderProblem checks that
    // follow decide.
    std::filesystem::create_directory(folder, error);
    if (std::filesystem::is_symlink(folder, error)) {
      throw UsageError("Нельзя сохранить файл настроек в папку " + platform::Utf8Of(folder) + ": это ссылка.");
    }
    if (auto problem = operations::SettingsFolderProblem(folder)) throw UsageError(*problem);
  }
}

StationView viewFor(const CommandLine& line) {
  if (line.json) return StationView::Json;
  return platform::StandardOutputIsTerminal() ? StationView::Table : StationView::Lines;
}

int columnsFor(StationView view) {
  // Only a table asks for the terminal width; every other view, and a width of 0 or less, falls
  // back to 200 columns.
  const int columns = view == StationView::Table ? platform::StandardOutputColumns() : 0;
  return columns > 0 ? columns : 200;
}

// Until every slot ended: the first stop ends them as their jobs end; the
// second goes on to every job under way, which stops at its next safe point.
void watchStops(std::vector<std::unique_ptr<StationSlot>>& slots, const std::atomic<std::size_t>& ended,
                StationBoard& board, std::ostream& err) {
  bool firstTold = false;
  bool secondPassed = false;
  // Each thread increments ended after its run returns, so the loop ends once every slot's run has
  // ended.
  while (ended < slots.size()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int stops = platform::stopCount();
    if (stops >= 1 && !firstTold) {
      firstTold = true;
      board.notify(
          "Остановка: начатые работы будут доделаны, новые не начнутся; повторное прерывание "
          "остановит их сразу.",
          err);
    }
    if (stops >= 2 && !secondPassed) {
      secondPassed = true;
      board.notify("Остановка: работы останавливаются сразу.", err);
      // On the second interrupt, each slot forwards the stop to the worker it is running, if any.
      for (auto& slot : slots) slot->passStop(platform::stopKind(1));
    }
  }
}

}  // namespace

int RunStation(const CommandLine& line, platform::PortProvider& ports, std::ostream& out, std::ostream& err) {
  const CommandLine jobLine = jobLineOf(line);
  JobInput input;
  std::vector<SlotPlace> places;
  try {
    input = PrepareJobInput(jobLine, err);
    places = slotsNamed(line, ports);
    prepareFolders(jobLine, places);
  } catch (const UsageError& error) {
    PrintUsageError(err, error.what());
    return kUsage;
  }
  // Stop signals are caught only after preparation succeeded.
  platform::catchStopSignals();
  // goneSeconds is capped at 86400000 ms before the cast to uint32, e.g. 2.5 s gives 2500.
  const double goneMs = line.goneSeconds * 1000;
  const StationJob job{jobLine, input, ports, platform::executablePath(),
                       static_cast<std::uint32_t>(std::min(goneMs, 86400000.0))};
  std::vector<SlotRow> rows;
  for (const auto& place : places) {
    SlotRow row;
    row.name = place.name;
    // Slots known only by an adapter start at port 0 until findPort sets it.
    row.port = place.com.value_or(0);
    rows.push_back(row);
  }
  const StationView view = viewFor(line);
  StationBoard board(std::move(rows), view, columnsFor(view), out);
  std::vector<std::unique_ptr<StationSlot>> slots;
  for (std::size_t i = 0; i < places.size(); ++i) {
    // Slot i reports to board row i, because rows were pushed in the same order as places.
    slots.push_back(std::make_unique<StationSlot>(job, places[i], i, board));
  }
  std::atomic<std::size_t> ended = 0;
  std::vector<std::thread> threads;
  for (auto& slot : slots) {
    // The lambda captures slot and ended by reference; this holds because slots is not resized
    // afterwards and every thread is joined before they leave scope.
    threads.emplace_back([&slot, &ended] {
      slot->run();
      ++ended;
    });
  }
  watchStops(slots, ended, board, err);
  for (auto& thread : threads) thread.join();
  const auto finished = board.finish();
  // failed is a count, so any slot with at least one failed device makes the run fail.
  const bool anyFailed = std::any_of(finished.begin(), finished.end(), [](const SlotRow& row) { return row.failed; });
  return anyFailed ? kJobFailed : kSuccess;
}

}  // namespace vortaboot::cli
