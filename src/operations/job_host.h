#pragma once
// What the device jobs ask of the user interface: the progress window, the
// message boxes, the file choice and keeping the interface alive. The window,
// the command line and the tests each provide one.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace vortaboot::operations {

// One per job, shown when created and gone when destroyed.
class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;
  virtual void setLabel(const std::string& text) = 0;  // ProgressLabel
  virtual void setGaugeVisible(bool visible) = 0;      // ProgressGauge
  virtual void setGauge(int percent) = 0;              // 0 to 100
  virtual void setCancelVisible(bool visible) = 0;     // BitBtn1
  virtual bool cancelRequested() const = 0;            // CancelRequested
};

enum class WorkUnit { Page, Block, Range };

// Where the work phase stands: `done` of `total` units, `bytes` moved so far.
struct WorkProgress {
  WorkUnit unit = WorkUnit::Block;
  long done = 0;
  long total = 0;
  std::uint64_t bytes = 0;
};

class JobHost {
 public:
  virtual ~JobHost() = default;
  virtual std::unique_ptr<ProgressWindow> createProgressWindow() = 0;
  virtual void showError(const std::string& text) = 0;        // "Error" box
  virtual void showInformation(const std::string& text) = 0;  // "Information" box
  // The open dialogs: OpenDialog1 for firmware images, OpenDialog2 for
  // settings files. nullopt when the user closes them without a file.
  virtual std::optional<std::filesystem::path> chooseFirmwareFile() = 0;
  virtual std::optional<std::filesystem::path> chooseSettingsFile() = 0;
  virtual void processMessages() = 0;

  // What a job learns on its way, for hosts that report more than the
  // progress window shows (the command line, the journal).
  virtual void deviceIdentified(std::uint8_t /*type*/, std::uint16_t /*version*/) {}
  virtual void workProgressed(const WorkProgress& /*progress*/) {}
  // A file the job read in full, or saved.
  virtual void fileUsed(const std::filesystem::path& /*file*/, std::span<const std::uint8_t> /*bytes*/) {}
  // The adapter of the job's port went away during the job; told before
  // the error box that says so.
  virtual void adapterLost() {}
};

}  // namespace vortaboot::operations
