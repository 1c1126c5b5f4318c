#pragma once
// The link as every job finds it: the window, the command line and the
// tests set it up here, so that none of them drifts from the others.

#include <cstdint>

#include "link/qv_rs232.h"

namespace vortaboot::operations {

inline constexpr std::uint32_t kJobBaudRate = 19200;
inline constexpr std::uint32_t kJobReplyTimeoutMs = 100;

// 19200 baud, the line's kind (`PortType`: 2 RS-485 with echo, 1 without,
// 0 RS-232), a reply time-out of 100 ms, and the port closed until a job
// opens it.
void SetUpLinkForJobs(link::TQV_RS& rs, std::uint8_t portType);

}  // namespace vortaboot::operations
