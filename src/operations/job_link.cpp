/*
 * Puts a link into the state every job expects: rate, port kind and reply time-out set, and the
 * port closed.
 */
#include "operations/job_link.h"

namespace vortaboot::operations {

void SetUpLinkForJobs(link::TQV_RS& rs, std::uint8_t portType) {
  rs.SetBaudRate(kJobBaudRate);
  rs.SetPortOpen(false);
  rs.SetPortType(portType);
  rs.ReplyTimeout = kJobReplyTimeoutMs;
}

}  // namespace vortaboot::operations
