#pragma once
// What a worker on one of several ports left behind: its record on standard
// output, or, when it ended without one, what its lines on standard error
// told, from which the parent writes the record the worker could not.

#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/job_session.h"
#include "operations/job_record.h"

namespace vortaboot::cli {

struct DeviceIdentity {
  int type = 0;
  int version = 0;
};

struct WorkerReport {
  int port = 0;
  std::string portDevice;    // what the port stood for when the run began
  std::string startProblem;  // why the worker could not be started, if so
  int status = 1;
  std::string output;                    // its standard output: its JSON record, when it got that far
  std::string firstError;                // its first "vortaboot-cli: " message, without that mark
  std::optional<DeviceIdentity> device;  // as its lines told
  int step = 0;                          // upgrade: the last step its lines told of
  std::string startTime;                 // ISO 8601, when it was started
  double seconds = 0;

  // Notes what a line of the worker's standard error tells.
  void takeErrorLine(const std::string& line);
};

// The records the worker printed: its job's, or its upgrade's steps; empty
// when it printed none.
std::vector<operations::JobRecord> RecordsOf(const WorkerReport& report);

// True when the worker printed its record; otherwise the parent writes it.
bool LeftRecord(const WorkerReport& report);

// A record of `job` on `port` as the parent begins it: who, where, which file.
operations::JobRecord ParentRecord(Verb job, const JobInput& input, int port, const std::string& portDevice);

// The record of a worker that ended without one: what it was doing, how it
// ended, and what that may have left on the device.
operations::JobRecord RecordOfLostWorker(const WorkerReport& report, const CommandLine& line, const JobInput& input);

}  // namespace vortaboot::cli
