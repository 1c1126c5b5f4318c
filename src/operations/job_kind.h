#pragma once
// The three jobs, by kind, and the names the journal and the command line
// give them.

namespace vortaboot::operations {

enum class JobKind { ReadSettings, LoadFirmware, WriteSettings };

// "read-settings", "load-firmware", "write-settings".
const char* JobKindName(JobKind kind);

}  // namespace vortaboot::operations
