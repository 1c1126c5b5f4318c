/*
 * Loads a firmware image into a device. RunLoadFirmwareJob reads the chosen file before anything
 * touches the port, then hands the image to FirmwareLoad. FirmwareLoad::run starts the frame and
 * waits for the boot loader. Its work step reads the device's type and version, lets
 * FirmwareRefusal veto the load, and sends each page in 32-byte pieces. It programs each page with
 * up to three attempts, then writes a marker into the first 20 bytes of block 0 and sends Finish.
 * pagesProgrammed_ is the one piece of shared state, and every note about an unfinished load is
 * built from it.
 */
#include "operations/load_firmware_job.h"

#include <array>
#include <optional>
#include <string>
#include <stdexcept>

#include "link/boot_commands.h"
#include "link/link_error.h"
#include "operations/firmware_image.h"
#include "operations/input_files.h"
#include "operations/job_messages.h"

namespace vortaboot::operations {
namespace {

constexpr std::size_t kPieceSize = 32;
// How many pieces each page is sent in; sendPage sends the piece index to the device as a single
// byte.
constexpr std::size_t kPiecesPerPage = FirmwareImage::kPageSize / kPieceSize;
constexpr int kProgramAttempts = 3;
constexpr std::uint32_t kPauseAfterFailedProgramMs = 50;
constexpr std::uint16_t kPieceTimeoutMs = 500;
constexpr std::uint16_t kProgramTimeoutMs = 800;
constexpr std::uint16_t kClosingTimeoutMs = 500;
constexpr std::size_t kMarkedBytes = 20;
// Copied over the last four of the kMarkedBytes read back from block 0; the first 16 are written
// back as they were read.
constexpr std::array<std::uint8_t, 4> kResetMarker{0x00, 0x55, 0xFF, 0xAA};

// The device's verdict on one page; the flags count before the result code.
const char* programPageProblem(std::uint8_t flags, std::uint8_t result) {
  // A flag bit wins over any result code, so flags 0x03 report low power and not the erase
  // failure; with no flag, a result of 0 or above 4 means the page was programmed.
  if (flags & 0x01) return message::kLowPower;
  if (flags & 0x02) return message::kEraseFailed;
  switch (result) {
    case 1:
      return message::kAddressError1;
    case 2:
      return message::kAddressError2;
    case 3:
      return message::kWriteFailed1;
    case 4:
      return message::kWriteFailed2;
    default:
      return nullptr;
  }
}

class FirmwareLoad {
 public:
  FirmwareLoad(const JobEnvironment& environment, FirmwareImage image)
      : environment_(environment), link_(environment.link), image_(std::move(image)), frame_(environment) {}

  JobOutcome run() {
    if (!frame_.start()) return JobOutcome::Failed;
    if (!frame_.waitForBootLoader()) return frame_.stoppedOutcome();
    // Link errors raised before programming starts (reading the device's type and version) are not
    // caught inside work, so they end here as a plain error box.
    try {
      return work();
    } catch (const link::LinkError& error) {
      environment_.host.showError(error.what());
      return JobOutcome::Failed;
    }
  }

 private:
  JobOutcome work() {
    frame_.progress().setLabel("");
    environment_.host.processMessages();
    const FirmwareImage& image = image_;
    if (const char* refusal = checkAgainstDevice(image)) {
      environment_.host.showError(refusal);
      return JobOutcome::Failed;
    }
    frame_.beginWorkPhase(message::kLoadingFirmware, false);
    try {
      // A stop or failure inside programAllPages has already shown its own box; only a full pass
      // over the pages goes on to the marker.
      if (auto stop = programAllPages(image)) return *stop;
      markSettingsForReset();
    } catch (const link::LineLost& lost) {
      // Listed before the LinkError handler so that a lost line gets its own report, with the note
      // of what was left in the device.
      return frame_.reportLineLost(lost, unfinishedNote(image), 2);
    } catch (const link::LinkError& error) {
      environment_.host.showError(std::string(error.what()) + "\n" + unfinishedNote(image));
      return JobOutcome::Failed;
    } catch (...) {
      // Stopped at once (a second interrupt): the device is half-programmed
      // all the same, and the user must hear it.
      environment_.host.showError(unfinishedNote(image));
      throw;
    }
    // Success is shown only once the marker has been stored, after every page has been programmed.
    environment_.host.showInformation(message::kFirmwareLoaded);
    return JobOutcome::Completed;
  }

  // Every page in order; the outcome when the job stops before the last.
  std::optional<JobOutcome> programAllPages(const FirmwareImage& image) {
    for (std::size_t page = 0; page < image.PageCount(); ++page) {
      // Cancellation is checked only between pages, so a page once begun is always sent and
      // programmed in full; when pagesProgrammed_ is 0 nothing has been sent yet, and no note is
      // shown.
      if (frame_.progress().cancelRequested()) {
        if (pagesProgrammed_ > 0) environment_.host.showError(unfinishedNote(image));
        return JobOutcome::Cancelled;
      }
      sendPage(image.PageBytes(page));
      if (auto failure = programPage(image.PageAddress(page))) {
        environment_.host.showError(*failure + "\n" + unfinishedNote(image));
        return JobOutcome::Failed;
      }
      // Counted only after the device confirms the page; progress shows bytes as (page + 1) *
      // kPageSize.
      pagesProgrammed_ = page + 1;
      frame_.showProgress({WorkUnit::Page, static_cast<long>(page + 1), static_cast<long>(image.PageCount()),
                           (page + 1) * FirmwareImage::kPageSize});
    }
    return std::nullopt;
  }

  // What a load that stopped early left in the device, and what to do.
  std::string unfinishedNote(const FirmwareImage& image) const {
    // Every page was programmed but the marker or a later step failed; this gets a different note
    // than a load cut off part way, e.g. FirmwareUnfinished(10, 64) for 10 of 64 pages.
    if (pagesProgrammed_ == image.PageCount()) return message::FirmwareNotClosed(image.PageCount());
    return message::FirmwareUnfinished(pagesProgrammed_, image.PageCount());
  }

  const char* checkAgainstDevice(const FirmwareImage& image) {
    frame_.progress().setLabel(message::kCheckingDevice);
    // The boot loader's reply is read straight off the link in order: one type byte, then a
    // version word.
    const std::uint8_t deviceType = link_.ReadByte();
    const std::uint16_t deviceVersion = link_.ReadWord();
    environment_.host.deviceIdentified(deviceType, deviceVersion);
    return FirmwareRefusal(image, deviceType, deviceVersion);
  }

  void sendPage(std::span<const std::uint8_t> page) {
    for (std::size_t piece = 0; piece < kPiecesPerPage; ++piece) {
      // Set for every piece, because programPage and markSettingsForReset change the timeout.
      link_.ReplyTimeout = kPieceTimeoutMs;
      link_.BeginCommand(link::BootAddress, link::PageData);
      // Each piece is its index byte followed by 32 data bytes, so piece 3 carries page bytes 96
      // to 127.
      link_.AddByte(static_cast<std::uint8_t>(piece));
      for (std::uint8_t byte : page.subspan(piece * kPieceSize, kPieceSize)) link_.AddByte(byte);
      link_.Transact();
    }
  }

  // Up to three attempts; the page's data stays in the device between them.
  // nullopt when the page is programmed, else the last attempt's message.
  std::optional<std::string> programPage(std::uint32_t address) {
    link_.ReplyTimeout = kProgramTimeoutMs;
    std::string failure;
    for (int attempt = 1; attempt <= kProgramAttempts; ++attempt) {
      // The pause falls only between attempts: three attempts mean at most two pauses, 100 ms in
      // all.
      if (attempt > 1) environment_.clock.sleep(kPauseAfterFailedProgramMs);
      try {
        const char* problem = programOnce(address);
        if (!problem) return std::nullopt;
        failure = problem;
      } catch (const link::LineLost&) {
        throw;
      } catch (const link::LinkError& error) {
        failure = error.what();
      }
    }
    // Only the last attempt's message is reported.
    return failure;
  }

  const char* programOnce(std::uint32_t address) {
    link_.BeginCommand(link::BootAddress, link::ProgramPage);
    link_.AddInteger(address);
    link_.Transact();
    // The reply is read as the flags byte, then the result byte, after the transaction.
    const std::uint8_t flags = link_.ReadByte();
    const std::uint8_t result = link_.ReadByte();
    return programPageProblem(flags, result);
  }

  void markSettingsForReset() {
    link_.ReplyTimeout = kClosingTimeoutMs;
    // Reads block 0 first, so that only the last four of its first kMarkedBytes bytes change.
    link_.BeginCommand(link::BootAddress, link::ReadBlock);
    link_.AddWord(0);
    link_.Transact();
    std::array<std::uint8_t, kMarkedBytes> head{};
    for (auto& byte : head) byte = link_.ReadByte();
    std::copy(kResetMarker.begin(), kResetMarker.end(), head.end() - kResetMarker.size());

    // The same 20 bytes at offset 0 are sent with WriteBuffer, then StoreBuffer is asked for that
    // same offset and count.
    link_.BeginCommand(link::BootAddress, link::WriteBuffer);
    link_.AddWord(0);
    link_.AddWord(kMarkedBytes);
    for (std::uint8_t byte : head) link_.AddByte(byte);
    link_.Transact();

    link_.BeginCommand(link::BootAddress, link::StoreBuffer);
    link_.AddWord(0);
    link_.AddWord(kMarkedBytes);
    link_.Transact();

    try {
      link_.Command(link::BootAddress, link::Finish);
    } catch (const link::LinkError&) {
      // The device may reset before it answers; the marker is already stored.
    }
  }

  const JobEnvironment& environment_;
  link::TQV_RS& link_;
  FirmwareImage image_;
  JobFrame frame_;
  // Pages the device confirmed, counted from 0; unfinishedNote reads it after any stop.
  std::size_t pagesProgrammed_ = 0;
};

}  // namespace

const char* FirmwareRefusal(const FirmwareImage& image, std::uint8_t deviceType, std::uint16_t deviceVersion) {
  // Type and version must both match the image; the listed versions are refused only after that,
  // so a mismatch always reports kTypeMismatch.
  if (deviceType != image.ImageType() || deviceVersion != image.ImageVersion()) return message::kTypeMismatch;
  if (deviceVersion == 0x4000 || deviceVersion == 0x4100 || deviceVersion == 0x5000) return message::kRefusedVersion;
  return nullptr;
}

// The image is read, whole and once, before the port is opened: a file that
// can never fit a device is refused before anyone power-cycles one.
JobOutcome RunLoadFirmwareJob(const JobEnvironment& environment) {
  const auto file = environment.host.chooseFirmwareFile();
  // No file chosen ends the job before any reading or port work.
  if (!file) return JobOutcome::NoFile;
  try {
    FirmwareImage image = LoadFirmwareFile(*file).image;
    environment.host.fileUsed(*file, image.FileBytes());
    return RunLoadFirmwareJob(environment, std::move(image));
  } catch (const FirmwareImageError& refusal) {
    environment.host.showError(refusal.what());
    return JobOutcome::Failed;
  }
}

JobOutcome RunLoadFirmwareJob(const JobEnvironment& environment, FirmwareImage image) {
  return FirmwareLoad(environment, std::move(image)).run();
}

}  // namespace vortaboot::operations
