#pragma once
// vortaboot-sim run by a test. It is ready once it has said which COM port it
// plays and on which terminal ("vortaboot-sim: COM3 -> /dev/pts/7"); every
// test that needs the simulator as a program starts it here.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"

namespace vortaboot::testing {

struct SimulatorReady {
  int com = 0;
  std::string terminal;
};

class SimulatorProcess : public ChildProcess {
 public:
  // Starts `program` with `options` and waits up to 5 s for its ready line.
  SimulatorProcess(const std::string& program, const std::vector<std::string>& options,
                   const std::map<std::string, std::string>& environment = {});

  // What the ready line said; nullopt when none came (errors() says why).
  const std::optional<SimulatorReady>& ready() const { return ready_; }

  // SIGTERM, as Ctrl+C or a service stop sends it; the exit status within 5 s.
  std::optional<int> stop();

 private:
  std::optional<SimulatorReady> ready_;
};

// The ready line's COM number and terminal; nullopt for any other line.
std::optional<SimulatorReady> ParseReadyLine(const std::string& line);

}  // namespace vortaboot::testing
