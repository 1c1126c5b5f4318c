#pragma once
// A host that passes everything on to another and keeps what the journal
// needs: the device's identity, the units done, the file and its digest,
// and the last message shown.

#include <functional>

#include "operations/job_host.h"
#include "operations/job_record.h"

namespace vortaboot::operations {

enum class BoxKind { Information, Error };

// Told before a box shows: its kind, and whether the job had seen a cancel
// request by then.
using BeforeBox = std::function<void(BoxKind kind, bool cancelSeen)>;

class RecordingHost : public JobHost {
 public:
  RecordingHost(JobHost& inner, JobRecord& record, BeforeBox beforeBox = {})
      : inner_(inner), record_(record), beforeBox_(std::move(beforeBox)) {}

  std::unique_ptr<ProgressWindow> createProgressWindow() override;
  void showError(const std::string& text) override;
  void showInformation(const std::string& text) override;
  std::optional<std::filesystem::path> chooseFirmwareFile() override { return inner_.chooseFirmwareFile(); }
  std::optional<std::filesystem::path> chooseSettingsFile() override { return inner_.chooseSettingsFile(); }
  void processMessages() override { inner_.processMessages(); }
  void deviceIdentified(std::uint8_t type, std::uint16_t version) override;
  void workProgressed(const WorkProgress& progress) override;
  void fileUsed(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) override;
  void adapterLost() override;

 private:
  JobHost& inner_;
  JobRecord& record_;
  BeforeBox beforeBox_;
  bool cancelSeen_ = false;
};

// The file's name, size and SHA-256 into the record.
void RecordFile(JobRecord& record, const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

// The journal's name for each unit.
const char* UnitName(WorkUnit unit);

}  // namespace vortaboot::operations
