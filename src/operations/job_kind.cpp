/*
 * Gives each JobKind the fixed word the journal and the command line use; a value outside the enum
 * yields an empty string.
 */
#include "operations/job_kind.h"

namespace vortaboot::operations {

const char* JobKindName(JobKind kind) {
  switch (kind) {
    case JobKind::ReadSettings:
      return "read-settings";
    case JobKind::LoadFirmware:
      return "load-firmware";
    case JobKind::WriteSettings:
      return "write-settings";
  }
  return "";
}

}  // namespace vortaboot::operations
