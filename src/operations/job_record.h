#pragma once
// One job as the journal keeps it, and as `--json` prints it.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "operations/job_outcome.h"

namespace vortaboot::operations {

struct JobRecord {
  std::string time;  // ISO 8601 with the offset from UTC, when the job started
  std::string programVersion;
  std::string job;  // "read-settings", "load-firmware", "write-settings"
  std::optional<int> comNumber;
  std::string portDevice;               // what the COM number stood for
  std::string adapterUsbId;             // the USB adapter behind it, "0403:6001"; empty for others
  std::string adapterSerial;            // its serial number, where it has one
  std::string adapterUsbPath;           // the USB socket it sat in, "1-2.3"
  std::optional<int> adapterLatencyMs;  // its latency timer in effect; absent when not known
  bool adapterLost = false;             // the adapter went away during the job (unplugged)
  std::optional<int> deviceType;
  std::optional<int> deviceVersion;
  std::string fileName;
  std::optional<std::uint64_t> fileSize;
  std::string fileSha256;
  std::string unit;  // "page", "block", "range"; empty before the work phase
  long done = 0;
  long total = 0;
  double durationSeconds = 0;
  JobOutcome outcome = JobOutcome::Unknown;
  std::string unknownOutcome;     // the word read back when it names no outcome known here, kept as it was
  std::string message;            // the closing or error message shown
  std::optional<int> exitStatus;  // the command line's; absent for the window
};

// The version of the record's layout, written in each as "schema"; records
// written before it was, without one, read the same.
constexpr int kJobRecordSchema = 1;

// The outcome's word as the journal keeps it: a word read back that this
// version does not know stays what it was.
std::string OutcomeWord(const JobRecord& record);

// Text that is not valid UTF-8 is written with its stray bytes as \xHH;
// a file name or port device that is not keeps its exact bytes beside it,
// in hex, as "name_hex" or "device_hex".
nlohmann::json ToJson(const JobRecord& record);
// Fields missing or of the wrong kind are left empty; never throws for a
// JSON object. A name's exact bytes are taken from its hex when present.
JobRecord JobRecordFromJson(const nlohmann::json& json);

}  // namespace vortaboot::operations
