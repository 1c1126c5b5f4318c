#pragma once
// One slot of a production station, in a thread of its own: waits for a
// device, runs the job on it in a worker process, shows the result, waits
// until the device is taken off, and again, until the station stops. No
// slot waits for another; whatever goes wrong on one stays on its row.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "cli/device_presence.h"
#include "cli/job_session.h"
#include "cli/station_board.h"
#include "platform/port_identity.h"
#include "platform/worker_process.h"

namespace vortaboot::cli {

// Where a slot's devices sit: a COM number, or an adapter found anew
// whenever its port goes away.
struct SlotPlace {
  std::string name;
  std::optional<int> com;
  std::optional<platform::PortIdentity> adapter;
};

// What every slot of a station shares.
struct StationJob {
  const CommandLine& jobLine;  // the job as a single run on one port would have it
  const JobInput& input;       // as the station read it, for records of workers that left none
  platform::PortProvider& ports;
  std::filesystem::path program;
  std::uint32_t goneMs = 2000;
};

// The folder a slot's settings files go to, DIR/settings-NAME.
std::filesystem::path SlotFolder(const CommandLine& jobLine, const std::string& slotName);

class StationSlot {
 public:
  StationSlot(const StationJob& job, SlotPlace place, std::size_t index, StationBoard& board);

  // The loop, until the first stop once no job runs on the slot.
  void run();
  // Passes a stop to the job under way, if any; may be called from any thread.
  void passStop(platform::StopKind kind);

 private:
  std::optional<int> findPort();
  std::optional<DeviceIdentity> waitForDevice(int port);
  void serve(int port, const DeviceIdentity& device);
  void waitUntilTakenOff(int port);
  void pump(platform::WorkerProcess& worker, WorkerReport& report);
  void portMissing(const std::string& problem);
  bool pause(std::uint32_t milliseconds);

  const StationJob& job_;
  SlotPlace place_;
  std::size_t index_;
  StationBoard& board_;
  DevicePresence presence_;
  std::optional<int> port_;
  std::string missingProblem_;  // as last shown, so that it is shown once
  std::mutex workerLock_;
  platform::WorkerProcess* worker_ = nullptr;
};

}  // namespace vortaboot::cli
