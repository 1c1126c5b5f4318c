#pragma once
// The frame every device job runs in: open the port, show the progress
// window, wait for the power-cycled device's boot loader to answer, and on
// every way out destroy the window and close the port.

#include <functional>
#include <memory>
#include <string>

#include "link/link_error.h"
#include "link/qv_rs232.h"
#include "operations/job_host.h"
#include "operations/job_outcome.h"
#include "platform/clock.h"

namespace vortaboot::operations {

struct JobEnvironment {
  link::TQV_RS& link;
  JobHost& host;
  platform::Clock& clock;
};

// Whether a job may go on with the device that answered with this type and
// version: the message to show when not, else nullptr.
using DeviceCheck = std::function<const char*(std::uint8_t type, std::uint16_t version)>;

class JobFrame {
 public:
  static constexpr std::uint16_t kIdentifyTimeoutMs = 100;
  static constexpr std::uint32_t kPauseBetweenPollsMs = 300;

  explicit JobFrame(const JobEnvironment& environment);
  ~JobFrame();
  JobFrame(const JobFrame&) = delete;
  JobFrame& operator=(const JobFrame&) = delete;

  // Opens the port and shows the progress window asking for a power cycle.
  // False when the port cannot be opened, after an error box saying why:
  // polling a port that never opened would wait for ever.
  bool start();
  // Polls with Identify until the boot loader answers (true), or the user
  // cancels after a failed poll, or the port cannot be opened again (false;
  // StoppedOutcome tells which). `readReply` runs right after each answered
  // poll, inside the attempt: an error there counts as no answer.
  bool waitForBootLoader(const std::function<void()>& readReply = {});
  // How a wait that returned false ended.
  JobOutcome stoppedOutcome() const { return portLost_ ? JobOutcome::Failed : JobOutcome::Cancelled; }
  // Gauge at 0 and shown, the cancel button hidden, `label` shown.
  void beginWorkPhase(const std::string& label, bool processMessagesBeforeHidingCancel);
  // Percentage `done` of `total`, rounded half to even; the host hears the
  // units and the bytes moved too.
  void showProgress(const WorkProgress& progress);
  // Units done in the work phase so far, as last shown.
  long unitsDone() const { return unitsDone_; }
  // The adapter was pulled: says so, with what was done and that step
  // `step` is to be run again once it is back. Returns Failed.
  JobOutcome reportLineLost(const link::LineLost& lost, const std::string& done, int step);

  ProgressWindow& progress() { return *progress_; }

 private:
  JobEnvironment environment_;
  bool reportPortNotOpened(int portAsked);
  void noteReplyTakenForEcho();

  std::unique_ptr<ProgressWindow> progress_;
  bool portLost_ = false;
  long unitsDone_ = 0;
  bool echoHintShown_ = false;
  int echoMismatchesBefore_ = 0;
};

}  // namespace vortaboot::operations
