/*
 * Implements the job host for a terminal: results and errors go to the standard streams, and a
 * TerminalProgress window writes progress into the host's shared ProgressView. When redrawProgress
 * is set, a single line on standard error is rewritten in place and lineOpen_ tracks it, so every
 * other message first closes that line with a newline. Otherwise each phase is logged once,
 * followed by one line for each new tenth of progress. Interrupts come from the platform stop
 * counters: the first asks for cancellation, and a second makes processMessages throw Interrupted.
 * Cancellation also fires once the boot loader wait outlasts waitSeconds.
 */
#include "cli/terminal_host.h"

#include <cstdio>
#include <string>

#include "platform/stop_signals.h"

namespace vortaboot::cli {

// The progress window as lines on standard error: redrawn in place on a
// terminal, otherwise one line per stage and per 10 % of progress.
class TerminalProgress : public operations::ProgressWindow {
 public:
  // A new window clears the host's view so the previous job's phase does not show; the destructor
  // closes any line still open for redrawing.
  explicit TerminalProgress(TerminalHost& host) : host_(host) { host_.view_ = {}; }
  ~TerminalProgress() override { host_.endProgressLine(); }

  void setLabel(const std::string& text) override {
    auto& view = host_.view_;
    // An empty or repeated label leaves the phase timer and step counter as they are.
    if (text.empty() || text == view.phase) return;
    host_.endProgressLine();
    view.phase = text;
    // A new phase clears the work details, restarts the phase timer and sets lastStep_ to 0 so
    // percent logging starts over.
    view.work.reset();
    host_.phaseStart_ = host_.clock_.tickCount();
    host_.lastStep_ = 0;
    if (host_.options_.quiet) return;
    if (host_.options_.redrawProgress) {
      host_.redraw();
    } else {
      host_.err_ << text << '\n' << std::flush;
    }
  }

  void setGaugeVisible(bool visible) override {
    gaugeVisible_ = visible;
    // Hiding the gauge removes the percent from the view; showing it again restores the last value
    // set, even one set while it was hidden.
    host_.view_.percent = visible ? std::optional(percent_) : std::nullopt;
    if (host_.options_.redrawProgress && host_.lineOpen_) host_.redraw();
  }

  void setGauge(int percent) override {
    percent_ = percent;
    // Does not redraw; the next workProgressed or redraw shows the new value.
    if (gaugeVisible_) host_.view_.percent = percent;
  }

  void setCancelVisible(bool visible) override {
    if (visible) {
      // This moment is the start of the boot loader wait that cancelRequested measures against
      // waitSeconds.
      host_.waitStart_ = host_.clock_.tickCount();
    } else {
      host_.waitStart_.reset();
    }
  }

  bool cancelRequested() const override { return host_.cancelRequested(); }

 private:
  TerminalHost& host_;
  bool gaugeVisible_ = false;
  int percent_ = 0;
};

TerminalHost::TerminalHost(std::ostream& out, std::ostream& err, TerminalOptions options, platform::Clock& clock)
    : out_(out), err_(err), options_(std::move(options)), clock_(clock) {}

std::unique_ptr<operations::ProgressWindow> TerminalHost::createProgressWindow() {
  // The window keeps a reference to this host and must not outlive it.
  return std::make_unique<TerminalProgress>(*this);
}

void TerminalHost::showError(const std::string& text) {
  endProgressLine();
  err_ << text << '\n' << std::flush;
}

// With informationToError, results go to standard error so that standard output carries only the
// JSON.
void TerminalHost::showInformation(const std::string& text) {
  endProgressLine();
  (options_.informationToError ? err_ : out_) << text << '\n' << std::flush;
}

void TerminalHost::note(const std::string& text) {
  if (options_.quiet) return;
  endProgressLine();
  err_ << text << '\n' << std::flush;
}

void TerminalHost::deviceIdentified(std::uint8_t type, std::uint16_t version) {
  char text[64];
  // identityIn in worker_report.cpp parses exactly this text; the uint8_t and uint16_t arguments
  // always give two and four hex digits.
  std::snprintf(text, sizeof text, "МК: тип 0x%02X, версия 0x%04X", type, version);
  note(text);
}

void TerminalHost::workProgressed(const operations::WorkProgress& progress) {
  view_.work = progress;
  if (options_.quiet) return;
  // In redraw mode, every update redraws without throttling.
  if (options_.redrawProgress) return redraw();
  const int percent = view_.percent.value_or(0);
  // Prints only on entering a new tenth: with lastStep_ 0, 9 % is skipped, 23 % prints and sets it
  // to 2, and 29 % is skipped.
  if (percent / 10 <= lastStep_) return;
  lastStep_ = percent / 10;
  view_.secondsInPhase = platform::elapsedSince(phaseStart_, clock_.tickCount()) / 1000.0;
  // "phase N%" first, as logs have always had it; the details follow.
  ProgressView details = view_;
  // The copy drops phase and percent so ProgressLine does not repeat what is printed before it;
  // width 1000 leaves the details uncut.
  details.phase.clear();
  details.percent.reset();
  err_ << view_.phase << ' ' << percent << '%' << ' ' << ProgressLine(details, 1000) << '\n' << std::flush;
}

void TerminalHost::redraw() {
  view_.secondsInPhase = platform::elapsedSince(phaseStart_, clock_.tickCount()) / 1000.0;
  // "\r" returns to the start of the line and "\033[K" erases to its end, so a shorter line leaves
  // no tail of the previous one.
  err_ << "\r\033[K" << ProgressLine(view_, options_.columns) << std::flush;
  lineOpen_ = true;
}

void TerminalHost::endProgressLine() {
  if (!lineOpen_) return;
  err_ << '\n' << std::flush;
  lineOpen_ = false;
}

void TerminalHost::processMessages() {
  const int interrupts = platform::stopCount();
  // A second interrupt throws at once; the first prints its notice only once.
  if (interrupts >= 2) throw Interrupted();
  if (interrupts == 1 && !interruptNoticed_) {
    interruptNoticed_ = true;
    endProgressLine();
    err_ << "Прерывание: работа остановится, как только это будет возможно; "
            "повторное прерывание остановит её сразу.\n"
         << std::flush;
  }
}

bool TerminalHost::cancelRequested() {
  // A stop signal cancels whatever the wait state is.
  if (platform::stopRequested()) return true;
  if (!waitStart_ || !options_.waitSeconds) return false;
  const double waited = platform::elapsedSince(*waitStart_, clock_.tickCount()) / 1000.0;
  // waitExpired_ stays set, so waitExpired() still reports the timeout after the cancel button is
  // hidden; without waitSeconds the wait never expires.
  if (waited >= *options_.waitSeconds) waitExpired_ = true;
  return waitExpired_;
}

}  // namespace vortaboot::cli
