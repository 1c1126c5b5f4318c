#pragma once
// Another program run as a worker of this one, with its standard output and
// standard error read line by line. A worker shares nothing else with its
// parent, so a fault in one cannot disturb another; the terminal's stop keys
// reach the parent alone, which passes each stop on with requestStop. A
// worker starts with the default handling of SIGINT, SIGTERM and SIGPIPE,
// whatever its parent ignores, so that the stops passed on reach it; a
// SIGHUP its parent ignores (nohup) it ignores too, as the whole run should.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/stop_signals.h"

namespace vortaboot::platform {

struct WorkerLine {
  bool fromError = false;  // standard error, else standard output
  std::string text;        // without its line end
};

class WorkerProcess {
 public:
  // Starts `program` with `arguments`; nullptr, with `problem` set, when it
  // cannot be started.
  static std::unique_ptr<WorkerProcess> Start(const std::filesystem::path& program,
                                              const std::vector<std::string>& arguments, std::string& problem);
  // Waits for the worker if it still runs.
  virtual ~WorkerProcess() = default;

  // The next line from either stream as it arrives, blocking; a last line
  // without a line end counts. nullopt once both streams have ended.
  virtual std::optional<WorkerLine> nextLine() = 0;
  // Waits for the worker to end: its exit status, 128 + the signal's number
  // when a signal ended it.
  virtual int wait() = 0;
  // Passes on a stop of `kind` to the worker; nothing once it has ended.
  // May be called from another thread than the one reading and waiting.
  virtual void requestStop(StopKind kind) = 0;
};

}  // namespace vortaboot::platform
