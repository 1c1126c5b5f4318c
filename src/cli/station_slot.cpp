#include "cli/station_slot.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "cli/exit_codes.h"
#include "cli/several_ports.h"
#include "link/qv_rs232.h"
#include "operations/journal.h"
#include "platform/journal_file.h"
#include "platform/local_time.h"
#include "platform/port_listing.h"
#include "platform/stop_signals.h"

namespace vortaboot::cli {
namespace {

using Steady = std::chrono::steady_clock;

// As the jobs poll the boot loader.
constexpr std::uint32_t kPauseBetweenPollsMs = operations::JobFrame::kPauseBetweenPollsMs;
// How often a missing port is looked for again.
constexpr std::uint32_t kLookAgainMs = 1000;
constexpr std::uint32_t kStopLookMs = 250;

bool stopping() { return platform::stopCount() >= 1; }

double secondsSince(Steady::time_point start) { return std::chrono::duration<double>(Steady::now() - start).count(); }

// A message on one line, as a row and an event line show it.
std::string oneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// What the worker's line tells of the job's progress, for the row: the
// phase and its figures, not the prompts and notes around them.
bool tellsProgress(const std::string& line) {
  return !line.starts_with("Порт: ") && !line.starts_with("МК: ") && !line.starts_with("vortaboot-cli: ") &&
         !line.starts_with("Переподключите") && !line.starts_with("Предупреждение: ");
}

// "Загрузка прошивки... 40% страница 2/5 1,4 КБ/с осталось 0:03" shown as
// "40% страница 2/5 1,4 КБ/с осталось 0:03": the figures fit a row, and
// the phase was shown as it began.
std::string progressDetail(const std::string& line) {
  const auto percent = line.find("% ");
  if (percent == std::string::npos) return line;
  const auto space = line.find_last_of(' ', percent);
  return line.substr(space == std::string::npos ? 0 : space + 1);
}

// Starting a worker copies the station's open descriptors into the child
// until it runs the program, and with them the lock of every port another
// slot has open at that moment. A slot whose worker opened its port then
// found it "busy" now and then. Started one at a time, each start has
// ended, and dropped its copies, before the next worker can open a port.
std::mutex& workerStartLock() {
  static std::mutex lock;
  return lock;
}

std::string recordJson(const operations::JobRecord& record) {
  std::string line = operations::JournalLine(record);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

}  // namespace

std::filesystem::path SlotFolder(const CommandLine& jobLine, const std::string& slotName) {
  return jobLine.folder / ("settings-" + slotName);
}

StationSlot::StationSlot(const StationJob& job, SlotPlace place, std::size_t index, StationBoard& board)
    : job_(job), place_(std::move(place)), index_(index), board_(board), presence_(job.ports, job.jobLine.portType) {}

// False when a stop came first.
bool StationSlot::pause(std::uint32_t milliseconds) {
  const auto end = Steady::now() + std::chrono::milliseconds(milliseconds);
  while (!stopping()) {
    const auto left = end - Steady::now();
    if (left <= Steady::duration::zero()) return true;
    std::this_thread::sleep_for(std::min<Steady::duration>(left, std::chrono::milliseconds(kStopLookMs)));
  }
  return false;
}

void StationSlot::run() {
  while (!stopping()) {
    const auto port = findPort();
    if (!port) {
      pause(kLookAgainMs);
      continue;
    }
    const auto device = waitForDevice(*port);
    if (!device) {
      if (!missingProblem_.empty()) pause(kLookAgainMs);  // the port went away
      continue;
    }
    serve(*port, *device);
    if (stopping()) break;
    waitUntilTakenOff(*port);
  }
  presence_.release();
  board_.report(index_, SlotEvent(SlotEventKind::Stopped), [](SlotRow& row) {
    row.state = SlotState::Stopped;
    row.detail.clear();
  });
}

// The slot's port now: its COM number, or the port its adapter is on, found
// again after the port went away (a hub plugged in anew may renumber).
std::optional<int> StationSlot::findPort() {
  if (port_) return port_;
  if (place_.com) {
    port_ = place_.com;
  } else {
    const auto match =
        platform::MatchPortIdentity(platform::ListPorts(job_.ports, link::TQV_RS::kPortCount), *place_.adapter);
    if (!match.comNumber) {
      portMissing(match.problem);
      return std::nullopt;
    }
    port_ = match.comNumber;
  }
  board_.report(index_, SlotEvent(SlotEventKind::Progress), [port = *port_](SlotRow& row) { row.port = port; });
  return port_;
}

void StationSlot::portMissing(const std::string& problem) {
  port_ = place_.com ? place_.com : std::nullopt;
  presence_.release();
  if (problem == missingProblem_) return;
  missingProblem_ = problem;
  board_.report(index_, SlotEvent(SlotEventKind::Removed, problem), [&](SlotRow& row) {
    row.state = SlotState::Removed;
    row.detail = oneLine(problem);
    if (!place_.com) row.port = 0;
  });
}

std::optional<DeviceIdentity> StationSlot::waitForDevice(int port) {
  bool told = false;
  while (!stopping()) {
    const Presence presence = presence_.poll(port);
    if (presence.kind == Presence::Kind::PortMissing) {
      portMissing(presence.problem);
      return std::nullopt;
    }
    if (presence.kind == Presence::Kind::Answered) return presence.device;
    if (stopping()) break;
    if (!told) {
      told = true;
      missingProblem_.clear();
      board_.report(index_, SlotEvent(SlotEventKind::Waiting), [](SlotRow& row) {
        row.state = SlotState::Waiting;
        row.detail.clear();
      });
    }
    pause(kPauseBetweenPollsMs);
  }
  return std::nullopt;
}

void StationSlot::serve(int port, const DeviceIdentity& device) {
  presence_.release();
  missingProblem_.clear();
  board_.report(index_, SlotEvent(SlotEventKind::Working), [&](SlotRow& row) {
    row.state = SlotState::Working;
    row.device = device;
    row.detail.clear();
  });
  WorkerReport report;
  report.port = port;
  report.portDevice = job_.ports.deviceName(port);
  report.startTime = platform::LocalTimeIso8601();
  const auto started = Steady::now();
  std::unique_ptr<platform::WorkerProcess> worker;
  {
    std::lock_guard oneAtATime(workerStartLock());
    worker = platform::WorkerProcess::Start(
        job_.program, WorkerArguments(job_.jobLine, port, SlotFolder(job_.jobLine, place_.name)), report.startProblem);
  }
  if (worker) pump(*worker, report);
  report.seconds = secondsSince(started);

  std::string json;
  std::string message;
  if (LeftRecord(report)) {
    json = report.output.substr(0, report.output.find_last_not_of("\r\n") + 1);
    const auto records = RecordsOf(report);
    if (!records.empty()) message = records.back().message;
  } else {
    const auto record = RecordOfLostWorker(report, job_.jobLine, job_.input);
    const std::string warning = operations::AppendToJournal(platform::JournalFile(), record);
    json = recordJson(record);
    message = record.message + (warning.empty() ? "" : " Предупреждение: " + warning);
  }
  const bool passed = report.status == kSuccess;
  const SlotEvent event(passed ? SlotEventKind::Passed : SlotEventKind::Failed, oneLine(message), json, report.seconds);
  board_.report(index_, event, [&](SlotRow& row) {
    row.state = passed ? SlotState::Passed : SlotState::Failed;
    (passed ? row.passed : row.failed) += 1;
    row.secondsServing += report.seconds;
    row.detail = stopping() ? "" : "снимите устройство";
    row.lastResult = event.message;
  });
}

// Reads the worker's lines to its end; the stops that end the station at
// once reach it too.
void StationSlot::pump(platform::WorkerProcess& worker, WorkerReport& report) {
  {
    std::lock_guard hold(workerLock_);
    worker_ = &worker;
  }
  if (platform::stopCount() >= 2) worker.requestStop(platform::stopKind(1));
  while (auto piece = worker.nextLine()) {
    if (!piece->fromError) {
      report.output += piece->text + "\n";
      continue;
    }
    report.takeErrorLine(piece->text);
    if (!tellsProgress(piece->text)) continue;
    board_.report(index_, SlotEvent(SlotEventKind::Progress),
                  [&](SlotRow& row) { row.detail = progressDetail(piece->text); });
  }
  {
    std::lock_guard hold(workerLock_);
    worker_ = nullptr;
  }
  report.status = worker.wait();
}

void StationSlot::passStop(platform::StopKind kind) {
  std::lock_guard hold(workerLock_);
  if (worker_) worker_->requestStop(kind);
}

// Until the device has not answered for the set time: one that stays in its
// boot loader keeps the slot here and is never served twice.
void StationSlot::waitUntilTakenOff(int port) {
  auto lastAnswer = Steady::now();
  while (!stopping()) {
    const Presence presence = presence_.poll(port);
    if (presence.kind == Presence::Kind::PortMissing) {
      portMissing(presence.problem);
      return;
    }
    if (presence.kind == Presence::Kind::Answered) lastAnswer = Steady::now();
    if (secondsSince(lastAnswer) * 1000 >= job_.goneMs) {
      board_.report(index_, SlotEvent(SlotEventKind::TakenOff), [](SlotRow& row) { row.detail.clear(); });
      return;
    }
    pause(kPauseBetweenPollsMs);
  }
}

}  // namespace vortaboot::cli
