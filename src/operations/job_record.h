#pragma once
// One job as the journal keeps it, and as `--json` prints it.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vortaboot::operations {

struct JobRecord {
  std::string time;            // ISO 8601 with the offset from UTC, when the job started
  std::string programVersion;
  std::string job;             // "read-settings", "load-firmware", "write-settings"
  std::optional<int> comNumber;
  std::string portDevice;      // what the COM number stood for
  std::string adapterUsbId;    // the USB adapter behind it, "0403:6001"; empty for others
  std::string adapterSerial;   // its serial number, where it has one
  std::string adapterUsbPath;  // the USB socket it sat in, "1-2.3"
  bool adapterLost = false;    // the adapter went away during the job (unplugged)
  std::optional<int> deviceType;
  std::optional<int> deviceVersion;
  std::string fileName;
  std::optional<std::uint64_t> fileSize;
  std::string fileSha256;
  std::string unit;            // "page", "block", "range"; empty before the work phase
  long done = 0;
  long total = 0;
  double durationSeconds = 0;
  // "completed", "failed", "cancelled", "no-file", "interrupted", "wait-expired", or "error": refused
  // before anything was sent to the device.
  std::string outcome;
  std::string message;         // the closing or error message shown
  std::optional<int> exitStatus;  // the command line's; absent for the window
};

// Text that is not valid UTF-8 is written with its stray bytes as \xHH;
// a file name or port device that is not keeps its exact bytes beside it,
// in hex, as "name_hex" or "device_hex".
nlohmann::json ToJson(const JobRecord& record);
// Fields missing or of the wrong kind are left empty; never throws for a
// JSON object. A name's exact bytes are taken from its hex when present.
JobRecord JobRecordFromJson(const nlohmann::json& json);

}  // namespace vortaboot::operations
