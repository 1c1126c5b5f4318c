/*
 * Wraps another JobHost and forwards every call to it, after copying what the journal keeps into
 * the caller's JobRecord. Each progress window it creates is wrapped, so any cancel request the
 * job polls sets the host's cancelSeen_ flag. Before each error or information box, the optional
 * BeforeBox callback is given that flag and the box's kind. The inner host and the record are held
 * by reference and must outlive this host.
 */
#include "operations/recording_host.h"

#include "operations/sha256.h"
#include "platform/utf8_path.h"

namespace vortaboot::operations {

const char* UnitName(WorkUnit unit) {
  switch (unit) {
    case WorkUnit::Page:
      return "page";
    case WorkUnit::Block:
      return "block";
    case WorkUnit::Range:
      return "range";
  }
  // A value outside the three enumerators gives an empty name.
  return "";
}

namespace {

// The job's progress window, passed through, noting a cancel the job saw.
class CancelNotingProgress : public ProgressWindow {
 public:
  // The window keeps a reference to the host's cancelSeen_, so it must not be used after the host
  // is gone.
  CancelNotingProgress(std::unique_ptr<ProgressWindow> inner, bool& cancelSeen)
      : inner_(std::move(inner)), cancelSeen_(cancelSeen) {}

  void setLabel(const std::string& text) override { inner_->setLabel(text); }
  void setGaugeVisible(bool visible) override { inner_->setGaugeVisible(visible); }
  void setGauge(int percent) override { inner_->setGauge(percent); }
  void setCancelVisible(bool visible) override { inner_->setCancelVisible(visible); }
  bool cancelRequested() const override {
    const bool requested = inner_->cancelRequested();
    // The flag is only ever set, never cleared, so one cancel seen stays seen for every later box.
    if (requested) cancelSeen_ = true;
    return requested;
  }

 private:
  std::unique_ptr<ProgressWindow> inner_;
  bool& cancelSeen_;
};

}  // namespace

std::unique_ptr<ProgressWindow> RecordingHost::createProgressWindow() {
  return std::make_unique<CancelNotingProgress>(inner_.createProgressWindow(), cancelSeen_);
}

void RecordingHost::showError(const std::string& text) {
  // A later box overwrites this, so the record holds only the last message shown.
  record_.message = text;
  if (beforeBox_) beforeBox_(BoxKind::Error, cancelSeen_);
  inner_.showError(text);
}

void RecordingHost::showInformation(const std::string& text) {
  record_.message = text;
  if (beforeBox_) beforeBox_(BoxKind::Information, cancelSeen_);
  inner_.showInformation(text);
}

void RecordingHost::deviceIdentified(std::uint8_t type, std::uint16_t version) {
  record_.deviceType = type;
  record_.deviceVersion = version;
  inner_.deviceIdentified(type, version);
}

// Pages and ranges are the work; blocks count only for a job that does
// nothing else, so the blocks a write reads around its ranges do not hide them.
void RecordingHost::workProgressed(const WorkProgress& progress) {
  const bool mainWorkRecorded = record_.unit == UnitName(WorkUnit::Page) || record_.unit == UnitName(WorkUnit::Range);
  // Example: a write that reports range 5 of 5 and then verify blocks 1 to 3 keeps range 5 of 5. A
  // read that reports only blocks keeps its last block report. Block reports that come before the
  // first range are recorded, then replaced by it.
  if (progress.unit == WorkUnit::Block && mainWorkRecorded) return inner_.workProgressed(progress);
  record_.unit = UnitName(progress.unit);
  record_.done = progress.done;
  record_.total = progress.total;
  inner_.workProgressed(progress);
}

void RecordFile(JobRecord& record, const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  record.fileName = platform::Utf8Of(file);
  record.fileSize = bytes.size();
  record.fileSha256 = Sha256Hex(bytes);
}

void RecordingHost::fileUsed(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  RecordFile(record_, file, bytes);
  inner_.fileUsed(file, bytes);
}

void RecordingHost::adapterLost() {
  // Never reset here, so a loss at any point in the job stays recorded.
  record_.adapterLost = true;
  inner_.adapterLost();
}

}  // namespace vortaboot::operations
