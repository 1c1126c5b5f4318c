#pragma once

#include <string>

namespace vortaboot::platform {

// The local date and time now, ISO 8601 with the offset from UTC:
// "2026-12-11T17:30:05+03:00".
std::string LocalTimeIso8601();

}  // namespace vortaboot::platform
