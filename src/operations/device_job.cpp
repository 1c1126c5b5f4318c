#include "operations/device_job.h"

#include "link/boot_commands.h"
#include "operations/job_link.h"
#include "link/link_error.h"
#include "link/link_messages.h"
#include "link/round_half_even.h"
#include "operations/job_messages.h"

namespace vortaboot::operations {

JobFrame::JobFrame(const JobEnvironment& environment) : environment_(environment) {}

JobFrame::~JobFrame() {
  progress_.reset();
  environment_.link.SetPortOpen(false);
}

bool JobFrame::start() {
  echoMismatchesBefore_ = environment_.link.EchoMismatches();
  const int portAsked = environment_.link.PortNumber;
  environment_.link.SetPortOpen(true);
  if (reportPortNotOpened(portAsked)) return false;
  environment_.link.SetBaudRate(kJobBaudRate);
  progress_ = environment_.host.createProgressWindow();
  progress_->setCancelVisible(true);
  progress_->setLabel(message::kPowerCycle);
  progress_->setGaugeVisible(false);
  return true;
}

// Once, with the reason; "no free port" was shown by the link itself, unless
// there was no port to fall back from.
bool JobFrame::reportPortNotOpened(int portAsked) {
  const auto& link = environment_.link;
  if (link.PortHandle) return false;
  if (!link.OpenError.empty()) {
    environment_.host.showError(link.OpenError);
  } else if (portAsked <= 0) {
    environment_.host.showError(link::message::kNoFreePort);
  }
  return true;
}

bool JobFrame::waitForBootLoader(const std::function<void()>& readReply) {
  auto& link = environment_.link;
  for (;;) {
    link.ReplyTimeout = kIdentifyTimeoutMs;
    bool lineLost = false;
    try {
      link.Command(link::BootAddress, link::Identify);
      if (readReply) readReply();
      return true;
    } catch (const link::LineLost&) {
      lineLost = true;  // the port is opened again below, if the adapter is back
    } catch (const link::LinkError&) {
      // The device is still off or starting: poll again.
    }
    noteReplyTakenForEcho();
    environment_.host.processMessages();
    if (progress_->cancelRequested()) return false;
    link.SetPortOpen(true);
    if (!link.PortHandle && lineLost) environment_.host.adapterLost();
    if (reportPortNotOpened(link.PortNumber)) {
      portLost_ = true;
      return false;
    }
    environment_.clock.sleep(kPauseBetweenPollsMs);
  }
}

// A device that answers on a line without echo has its reply taken for the
// echo and is polled for ever; the wait text says so, once.
void JobFrame::noteReplyTakenForEcho() {
  if (echoHintShown_ || environment_.link.EchoMismatches() == echoMismatchesBefore_) return;
  echoHintShown_ = true;
  progress_->setLabel(std::string(message::kPowerCycle) + "\n" + link::message::kReplyTakenForEcho);
}

void JobFrame::beginWorkPhase(const std::string& label, bool processMessagesBeforeHidingCancel) {
  unitsDone_ = 0;
  progress_->setLabel(label);
  progress_->setGauge(0);
  progress_->setGaugeVisible(true);
  if (processMessagesBeforeHidingCancel) environment_.host.processMessages();
  progress_->setCancelVisible(false);
}

void JobFrame::showProgress(const WorkProgress& progress) {
  unitsDone_ = progress.done;
  progress_->setGauge(static_cast<int>(link::RoundHalfEven(100.0 * progress.done / progress.total)));
  environment_.host.workProgressed(progress);
}

JobOutcome JobFrame::reportLineLost(const link::LineLost& lost, const std::string& done, int step) {
  environment_.host.adapterLost();
  environment_.host.showError(std::string(lost.what()) + "\n" + done + "\n" + message::ReconnectAndRepeat(step));
  return JobOutcome::Failed;
}

}  // namespace vortaboot::operations
