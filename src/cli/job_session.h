#pragma once
// One port on the command line, set up once for one job or several in a
// row: the terminal, the link, the trace; each job run is kept in the
// journal and, with --json, printed as its record.

#include <filesystem>
#include <functional>
#include <string>
#include <ostream>

#include "cli/command_line.h"
#include "cli/frame_trace.h"
#include "cli/held_link_ui.h"
#include "cli/terminal_host.h"
#include "link/qv_rs232.h"
#include "operations/device_job.h"
#include "operations/firmware_image.h"
#include "operations/settings_file.h"
#include "operations/job_record.h"
#include "platform/serial_port.h"

namespace vortaboot::cli {

// What a job needs from files, read before the port is opened.
struct JobInput {
  std::filesystem::path file;
  std::optional<operations::FirmwareImage> image;
  std::optional<operations::SettingsFile> settings;
  operations::DeviceCheck deviceCheck = {};  // read-settings: the device it may read
};

inline constexpr const char* kInterrupted = "Прервано.";

// How choosing the port ended.
enum class PortChoice {
  Chosen,
  NoFreePort,     // none at all, as the link said already
  NeverAppeared,  // --wait ran out before the port was there
  Interrupted,    // a stop signal came while waiting for it
  // portWaitMessage() holds what was shown for these two.
};

class JobSession {
 public:
  JobSession(const CommandLine& line, platform::PortProvider& ports, std::ostream& out, std::ostream& err);

  // Picks the port the command line names (or, when it names none, the
  // lowest available that is not Bluetooth, see DefaultPort) and says
  // which; throws UsageError for a port that is not there, unless --wait
  // is given: then the port (or, with none named, any port) is looked for
  // again until it appears or the wait runs out. NoFreePort when no port is
  // free at all (already reported). "No free port" is said only when no
  // port was named.
  PortChoice choosePort();
  // Why the port was not waited for to the end, as shown.
  const std::string& portWaitMessage() const { return portWaitMessage_; }

  // Runs `job` on what `input` holds, journals it, and returns the exit
  // status; `record` receives what the journal got.
  int run(Verb job, JobInput input, operations::JobRecord& record, bool printJson);

  TerminalHost& host() { return host_; }
  int portNumber() const { return rs_.PortNumber; }

 private:
  // Often enough not to keep anyone waiting, rarely enough to cost nothing.
  static constexpr std::uint32_t kPortLookPauseMs = 300;

  PortChoice waitForPort(const std::string& port, const std::function<bool()>& ready);
  PortChoice refuseAfterWait(PortChoice waited, const std::string& port);
  operations::JobOutcome runJob(Verb job, const operations::JobEnvironment& environment, JobInput& input);
  int conclude(operations::JobRecord& record);
  int concludeError(operations::JobRecord& record);
  int concludeCancelled(operations::JobRecord& record);
  int concludeInterrupted(operations::JobRecord& record);
  int settle(operations::JobRecord& record, operations::JobOutcome outcome);

  const CommandLine& line_;
  platform::PortProvider& ports_;
  std::ostream& out_;
  std::ostream& err_;
  platform::Clock& clock_;
  TerminalHost host_;
  HeldLinkUi linkUi_;
  link::TQV_RS rs_;
  FrameTrace trace_;
  std::string portWaitMessage_;
};

// The journal's name for a job.
const char* JobName(Verb job);

}  // namespace vortaboot::cli
