#pragma once
// The jobs' user interface on a terminal: messages on the standard streams,
// progress on standard error, the file from the command line in place of the
// open dialogs, and interrupts in place of the cancel button.

#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "cli/progress_line.h"
#include "operations/job_host.h"
#include "platform/clock.h"
#include "platform/link_ui.h"

namespace vortaboot::cli {

// Raised at the next message pump after a second interrupt.
class Interrupted : public std::runtime_error {
 public:
  Interrupted() : std::runtime_error("interrupted") {}
};

struct TerminalOptions {
  bool redrawProgress = false;        // standard error is a terminal
  int columns = 80;                   // its width
  std::filesystem::path file;         // the file the dialogs would ask for
  std::optional<double> waitSeconds;  // how long to wait for the boot loader
  bool quiet = false;                 // no progress, only results and errors
  bool informationToError = false;    // standard output is kept for --json
};

class TerminalHost : public operations::JobHost, public platform::LinkUi {
 public:
  TerminalHost(std::ostream& out, std::ostream& err, TerminalOptions options, platform::Clock& clock);

  std::unique_ptr<operations::ProgressWindow> createProgressWindow() override;
  void showError(const std::string& text) override;
  void showInformation(const std::string& text) override;
  std::optional<std::filesystem::path> chooseFirmwareFile() override { return options_.file; }
  std::optional<std::filesystem::path> chooseSettingsFile() override { return options_.file; }
  // No window: the link hands over only when a stop signal arrives.
  bool needsMessagePump() const override { return false; }
  void processMessages() override;
  std::optional<int> choosePort(const std::vector<std::string>&, int) override { return std::nullopt; }
  void deviceIdentified(std::uint8_t type, std::uint16_t version) override;
  void workProgressed(const operations::WorkProgress& progress) override;

  // The file the next job's dialog answers with.
  void setFile(std::filesystem::path file) { options_.file = std::move(file); }
  // A line of its own on standard error, unless quiet.
  void note(const std::string& text);

  // True once the wait for the boot loader outlasted --wait.
  bool waitExpired() const { return waitExpired_; }

 private:
  friend class TerminalProgress;
  bool cancelRequested();
  void endProgressLine();
  void redraw();

  std::ostream& out_;
  std::ostream& err_;
  TerminalOptions options_;
  platform::Clock& clock_;
  std::optional<std::uint32_t> waitStart_;  // set while the cancel button would be shown
  bool waitExpired_ = false;
  bool interruptNoticed_ = false;
  bool lineOpen_ = false;  // a progress line waits to be redrawn
  ProgressView view_;
  std::uint32_t phaseStart_ = 0;
  int lastStep_ = 0;  // tenths of progress printed when not redrawing
};

}  // namespace vortaboot::cli
