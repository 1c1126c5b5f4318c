/*
 * Tells a station whether a boot loader answers on a port by sending Identify over a link set up
 * as the jobs set theirs. poll reuses the port while it stays the open one. release, or a port
 * found missing, closes it. Problems with a port are learnt from the PortProvider without opening
 * it, both before an open and after a failed Identify.
 */
#include "cli/device_presence.h"

#include "link/boot_commands.h"
#include "link/link_error.h"
#include "link/link_messages.h"
#include "operations/device_job.h"
#include "operations/job_link.h"
#include "platform/clock.h"
#include "platform/priority.h"

namespace vortaboot::cli {

// The object hands itself to the link as its LinkUi, whose overrides show nothing and never choose
// a port.
DevicePresence::DevicePresence(platform::PortProvider& ports, std::uint8_t portType)
    : ports_(ports), rs_({ports, platform::systemClock(), platform::systemPriority(), *this}) {
  operations::SetUpLinkForJobs(rs_, portType);
}

// Learnt without opening the port; empty when nothing stands in the way.
std::string DevicePresence::portProblem(int port) {
  const platform::OpenFailure failure = ports_.checkWithoutOpening(port);
  if (failure == platform::OpenFailure::None) return "";
  return link::message::PortNotOpened(port, ports_.deviceName(port), {nullptr, failure, {}});
}

Presence DevicePresence::missing(std::string problem) {
  release();
  return {Presence::Kind::PortMissing, {}, std::move(problem)};
}

Presence DevicePresence::poll(int port) {
  // A port still open from the last poll is reused as it is, baud rate included.
  if (!rs_.PortHandle || rs_.PortNumber != port) {
    if (auto problem = portProblem(port); !problem.empty()) return missing(problem);
    rs_.PortAvailable[port] = true;  // seen just now; never fall back to another port
    rs_.PortNumber = port;
    rs_.SetPortOpen(true);
    // A failed open leaves no handle, and OpenError gives the reason.
    if (!rs_.PortHandle) return missing(rs_.OpenError);
    rs_.SetBaudRate(operations::kJobBaudRate);
  }
  rs_.ReplyTimeout = operations::JobFrame::kIdentifyTimeoutMs;
  try {
    rs_.Command(link::BootAddress, link::Identify);
    DeviceIdentity device;
    device.type = rs_.ReadByte();
    device.version = rs_.ReadWord();
    return {Presence::Kind::Answered, device, {}};
  } catch (const link::LinkError&) {
    // No answer: no device, or the adapter went away under the poll.
  }
  // After a failed Identify the port is checked again. A pulled adapter then reads as PortMissing
  // and the link is closed; otherwise the default Presence, Silent, is returned with the port left
  // open.
  if (auto problem = portProblem(port); !problem.empty()) return missing(problem);
  return {};
}

void DevicePresence::release() { rs_.SetPortOpen(false); }

}  // namespace vortaboot::cli
