#pragma once
// What a production station shows of one slot: where it stands, the device
// on it, and what it has done so far.

#include <optional>
#include <string>

#include "cli/worker_report.h"

namespace vortaboot::cli {

enum class SlotState { Waiting, Working, Passed, Failed, Removed, Stopped };

struct SlotRow {
  std::string name;
  int port = 0;  // 0 while its adapter is not found
  SlotState state = SlotState::Waiting;
  std::optional<DeviceIdentity> device;  // the one on it now, or last
  std::string detail;                    // working: what the job does; removed: why
  int passed = 0;
  int failed = 0;
  double secondsServing = 0;  // every device's job, added up
  std::string lastResult;     // the last device's closing message
};

// What happened on a slot, one line of the station's output each (progress
// changes only the table).
enum class SlotEventKind { Waiting, Working, Progress, Passed, Failed, TakenOff, Removed, Stopped };

struct SlotEvent {
  explicit SlotEvent(SlotEventKind kind, std::string message = {}, std::string record = {}, double seconds = 0)
      : kind(kind), message(std::move(message)), record(std::move(record)), seconds(seconds) {}

  SlotEventKind kind = SlotEventKind::Waiting;
  std::string message;  // the job's closing message; why a port is missing
  std::string record;   // Passed, Failed: the job's record as JSON
  double seconds = 0;   // Passed, Failed: the job's time
};

}  // namespace vortaboot::cli
