#pragma once
// Whether a device's boot loader answers on a station's port, learnt by
// polling Identify as the jobs do. The port stays open between polls and is
// closed for the job, which opens it itself; a port that is no longer there
// is found without opening it.

#include <cstdint>
#include <string>

#include "cli/worker_report.h"
#include "link/qv_rs232.h"
#include "platform/link_ui.h"
#include "platform/serial_port.h"

namespace vortaboot::cli {

struct Presence {
  enum class Kind { Answered, Silent, PortMissing };
  Kind kind = Kind::Silent;
  DeviceIdentity device;  // when Answered
  std::string problem;    // when PortMissing: why the port cannot be used
};

class DevicePresence : private platform::LinkUi {
 public:
  DevicePresence(platform::PortProvider& ports, std::uint8_t portType);

  // One Identify on COM`port`, opening it first when needed.
  Presence poll(int port);
  // Closes the port, so that a job can open it.
  void release();

 private:
  void showError(const std::string&) override {}
  bool needsMessagePump() const override { return false; }
  void processMessages() override {}
  std::optional<int> choosePort(const std::vector<std::string>&, int) override { return std::nullopt; }

  std::string portProblem(int port);
  Presence missing(std::string problem);

  platform::PortProvider& ports_;
  link::TQV_RS rs_;
};

}  // namespace vortaboot::cli
