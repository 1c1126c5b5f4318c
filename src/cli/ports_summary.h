#pragma once
// The table that closes a run on several ports: a row per port, and under
// it, whole, each failure the table had to cut short.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "operations/job_record.h"

namespace vortaboot::cli {

struct PortOutcome {
  int port = 0;
  int status = 0;                              // the worker's exit status
  std::vector<operations::JobRecord> records;  // its job's, or its upgrade's steps
  std::vector<std::filesystem::path> files;    // the files it used or saved
  double seconds = 0;
};

void PrintPortsSummary(const std::vector<PortOutcome>& outcomes, std::ostream& out);

// "1,5 с": seconds to a tenth, with the decimal comma the progress line uses.
std::string SecondsText(double seconds);

}  // namespace vortaboot::cli
