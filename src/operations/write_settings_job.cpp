/*
 * Runs one settings write over the link. SettingsWrite::run waits for the boot loader and reports
 * the device's type and version. It then takes the given file, or asks for one and loads it. write
 * checks the file against the device, reads the device's range table, plans the ranges, sends each
 * one and can read them back. Refusals go to the error box and end as Failed. A lost line is
 * reported with how far the write got, taken from rangesPlanned_ and rangesWritten_.
 */
#include "operations/write_settings_job.h"

#include <optional>
#include <vector>

#include "link/boot_commands.h"
#include "link/link_error.h"
#include "operations/block_reader.h"
#include "operations/input_files.h"
#include "operations/job_messages.h"
#include "operations/range_table.h"
#include "operations/range_writes.h"
#include "operations/settings_file.h"
#include "operations/settings_file_error.h"
#include "operations/settings_verify.h"

namespace vortaboot::operations {
namespace {

constexpr int kTableBlocks = 3;  // the range table head and entries 1 to 23
constexpr std::uint16_t kReadTimeoutMs = 500;
constexpr std::uint16_t kRangeTimeoutMs = 3000;
constexpr std::uint16_t kPieceSize = 32;

class SettingsWrite {
 public:
  SettingsWrite(const JobEnvironment& environment, std::optional<SettingsFile> settings, WriteSettingsOptions options)
      : environment_(environment),
        link_(environment.link),
        frame_(environment),
        settings_(std::move(settings)),
        options_(options) {}

  JobOutcome run() {
    if (!frame_.start()) return JobOutcome::Failed;
    const bool answered = frame_.waitForBootLoader([this] {
      deviceType_ = link_.ReadByte();  // the version alone decides
      deviceVersion_ = link_.ReadWord();
    });
    // A wait that ends without an answer takes its outcome from the frame, not from this job.
    if (!answered) return frame_.stoppedOutcome();
    environment_.host.deviceIdentified(deviceType_, deviceVersion_);
    try {
      if (!settings_) {
        const auto file = environment_.host.chooseSettingsFile();
        if (!file) return JobOutcome::NoFile;
        settings_ = LoadSettingsFile(*file);
        // The recorded bytes are composed again from the loaded version and data; they are not the
        // bytes read from disk.
        environment_.host.fileUsed(*file, ComposeSettingsFile(settings_->deviceVersion, settings_->settingsData));
      }
      return write(*settings_);
    } catch (const SettingsFileError& error) {
      environment_.host.showError(error.what());
      return JobOutcome::Failed;
    } catch (const link::LineLost& lost) {
      return frame_.reportLineLost(lost, doneBeforeTheLoss(), 3);
    }
  }

 private:
  JobOutcome write(const SettingsFile& settings) {
    // Checked before any table block is read or any range written.
    if (settings.deviceVersion != deviceVersion_) return refuse(message::kDeviceVersionMismatch);
    const std::uint8_t fileTableVersion = TableVersion(settings.settingsData);
    frame_.beginWorkPhase(message::kReadingTable, true);
    // Reads use the short timeout. writeRange raises it for range commands, and readBack sets it
    // back.
    link_.ReplyTimeout = kReadTimeoutMs;
    const std::vector<std::uint8_t> deviceTable = ReadSettingsBlocks(link_, frame_, kTableBlocks);
    if (TableVersion(deviceTable) != fileTableVersion) return refuse(message::kTableVersionMismatch);
    const std::vector<RangeWrite> plan = PlanRangeWrites(settings.settingsData, deviceTable);
    // Set only once the plan exists, so a line lost during the table read is reported as not
    // begun.
    rangesPlanned_ = static_cast<long>(plan.size());

    frame_.progress().setLabel(message::kWritingSettings);
    frame_.progress().setGauge(0);
    environment_.host.processMessages();
    std::uint64_t bytesSent = 0;
    for (std::size_t i = 0; i < plan.size(); ++i) {
      writeRange(plan[i], settings.settingsData);
      // Counted only after writeRange returns, so a range cut off midway does not count: a loss in
      // the third of five ranges reports 2 of 5.
      rangesWritten_ = static_cast<long>(i + 1);
      bytesSent += plan[i].byteCount;
      frame_.showProgress({WorkUnit::Range, static_cast<long>(i + 1), static_cast<long>(plan.size()), bytesSent});
    }
    if (options_.verify) {
      // Read back only after every range is sent. A mismatch ends the job as Failed, without the
      // information box.
      if (const auto mismatch = readBack(plan, settings.settingsData)) return refuse(MismatchMessage(*mismatch));
    }
    environment_.host.showInformation(message::kSettingsWritten);
    return JobOutcome::Completed;
  }

  // Only ReadBlock, which the job sent already for the table, is added.
  std::optional<StoredMismatch> readBack(const std::vector<RangeWrite>& plan, const std::vector<std::uint8_t>& data) {
    frame_.progress().setLabel(message::kVerifyingSettings);
    frame_.progress().setGauge(0);
    environment_.host.processMessages();
    link_.ReplyTimeout = kReadTimeoutMs;
    const auto blocks = BlocksHoldingWrites(plan);
    BlockContents contents;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      contents[blocks[i]] = ReadSettingsBlock(link_, blocks[i]);
      frame_.showProgress(
          {WorkUnit::Block, static_cast<long>(i + 1), static_cast<long>(blocks.size()), (i + 1) * kSettingsBlockSize});
    }
    return FindStoredMismatch(plan, data, contents);
  }

  // What the device holds of the file when the line was lost.
  std::string doneBeforeTheLoss() const {
    if (!rangesPlanned_) return message::kSettingsWriteNotBegun;
    if (rangesWritten_ < *rangesPlanned_) return message::SettingsWriteCutOff(rangesWritten_, *rangesPlanned_);
    // Every planned range was written, so the loss came during the read-back. An empty plan also
    // lands here, with 0.
    return message::SettingsCheckCutOff(rangesWritten_);
  }

  JobOutcome refuse(const std::string& text) {
    environment_.host.showError(text);
    return JobOutcome::Failed;
  }

  void writeRange(const RangeWrite& range, const std::vector<std::uint8_t>& settingsData) {
    link_.ReplyTimeout = kRangeTimeoutMs;
    sendRangeCommand(link::OpenRange, range);
    const auto data = std::span(settingsData).subspan(range.dataPosition, range.byteCount);
    // Example: 70 bytes go as pieces 0, 1 and 2, of 32, 32 and 6 bytes. Each WriteBuffer carries
    // its piece number and size.
    for (std::size_t start = 0; start < data.size(); start += kPieceSize) {
      const auto piece = data.subspan(start, std::min<std::size_t>(kPieceSize, data.size() - start));
      link_.BeginCommand(link::BootAddress, link::WriteBuffer);
      link_.AddWord(static_cast<std::uint16_t>(start / kPieceSize));
      link_.AddWord(static_cast<std::uint16_t>(piece.size()));
      for (std::uint8_t byte : piece) link_.AddByte(byte);
      link_.Transact();
    }
    // The range is opened and stored with the same offset and length, around its pieces.
    sendRangeCommand(link::StoreBuffer, range);
  }

  void sendRangeCommand(link::BootCommand command, const RangeWrite& range) {
    link_.BeginCommand(link::BootAddress, command);
    link_.AddWord(range.deviceOffset);
    link_.AddWord(range.deviceLength);
    link_.Transact();
  }

  const JobEnvironment& environment_;
  link::TQV_RS& link_;
  JobFrame frame_;
  std::optional<SettingsFile> settings_;
  WriteSettingsOptions options_;
  std::uint8_t deviceType_ = 0;
  std::uint16_t deviceVersion_ = 0;
  std::optional<long> rangesPlanned_;  // known once the device's table is read
  long rangesWritten_ = 0;
};

}  // namespace

JobOutcome RunWriteSettingsJob(const JobEnvironment& environment, WriteSettingsOptions options) {
  // No file yet: run chooses it only after the device has answered.
  return SettingsWrite(environment, std::nullopt, options).run();
}

JobOutcome RunWriteSettingsJob(const JobEnvironment& environment, SettingsFile settings, WriteSettingsOptions options) {
  return SettingsWrite(environment, std::move(settings), options).run();
}

}  // namespace vortaboot::operations
