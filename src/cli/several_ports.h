#pragma once
// One job, or upgrade, on several ports at once: each port in a worker
// process of its own, their lines marked with the port, and a summary table.

#include <ostream>

#include "cli/command_line.h"
#include "cli/job_session.h"
#include "platform/serial_port.h"

namespace vortaboot::cli {

// 0 when the job succeeded on every port, 2 when the run was refused
// before any worker started, else 1. `input` is what the parent read.
int RunOnSeveralPorts(const CommandLine& line, const JobInput& input, platform::PortProvider& ports, std::ostream& out,
                      std::ostream& err);

// The arguments a worker for `port` gets: the same job, on that port alone,
// with its record on standard output, saving settings into `folder`.
std::vector<std::string> WorkerArguments(const CommandLine& line, int port, const std::filesystem::path& folder);

}  // namespace vortaboot::cli
