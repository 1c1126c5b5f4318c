// Settings files of any size and content against a device range table of any
// content: the file is taken apart and put together again unchanged, its
// range plan stays inside the file, and the write job changes no byte of the
// device that the plan does not carry from the file.

#include <algorithm>
#include <optional>

#include "byte_source.h"
#include "fuzz_entries.h"
#include "job_rig.h"
#include "operations/range_table.h"
#include "operations/range_writes.h"
#include "operations/settings_file.h"
#include "operations/settings_file_error.h"
#include "operations/write_settings_job.h"
#include "scratch_folder.h"
#include "sim/default_settings.h"

namespace vortaboot::fuzz {
namespace {

using operations::RangeWrite;
using Bytes = std::vector<std::uint8_t>;
using Space = std::array<std::uint8_t, sim::SettingsSpace::kSize>;

// Any file of two or more bytes must be taken apart and composed back byte for byte, and any
// shorter one must be refused. nullopt tells the caller to stop.
std::optional<operations::SettingsFile> TakeApart(FuzzInput file) {
  try {
    auto settings = operations::TakeSettingsFileApart(file);
    Require(file.size() >= 2, "a file without a whole version word was taken apart");
    const Bytes again = operations::ComposeSettingsFile(settings.deviceVersion, settings.settingsData);
    Require(std::equal(again.begin(), again.end(), file.begin(), file.end()), "the file does not compose back");
    return settings;
  } catch (const operations::SettingsFileError&) {
    Require(file.size() < 2, "a file with a version word was refused");
    return std::nullopt;
  }
}

// Each range is read from the file at its table offset less kSettingsDataOrigin and goes to the
// device table's offset. Four bytes of each length are not carried. With a file length of 20 and a
// device length of 16, byteCount must be 12 and deviceLength 12.
void CheckWrite(const RangeWrite& write, const Bytes& data, const Bytes& deviceTable) {
  const std::uint16_t fileLength = operations::RangeLength(data, write.entry);
  const std::uint16_t deviceLength = operations::RangeLength(deviceTable, write.entry);
  Require(write.dataPosition + write.byteCount <= data.size(), "a range reaches past the file");
  Require(write.dataPosition + operations::kSettingsDataOrigin == operations::RangeOffset(data, write.entry),
          "a range is taken from elsewhere than the file's offset");
  Require(write.deviceOffset == operations::RangeOffset(deviceTable, write.entry), "a range goes elsewhere");
  Require(write.byteCount + 4u == std::min(fileLength, deviceLength), "a range carries the wrong length");
  Require(write.deviceLength + 4u == deviceLength, "the device is told the wrong length");
}

// The plan must hold the smaller of the two entry counts, at most kMaxEntryCount, numbered from 1
// in order. A SettingsFileError means the plan is refused and yields nullopt.
std::optional<std::vector<RangeWrite>> Plan(const Bytes& data, const Bytes& deviceTable) {
  try {
    const auto plan = operations::PlanRangeWrites(data, deviceTable);
    const unsigned count = std::min(operations::EntryCount(data), operations::EntryCount(deviceTable));
    Require(plan.size() == count && count <= operations::kMaxEntryCount, "wrong number of ranges planned");
    for (std::size_t i = 0; i < plan.size(); ++i) {
      Require(plan[i].entry == i + 1, "ranges planned out of order");
      CheckWrite(plan[i], data, deviceTable);
    }
    return plan;
  } catch (const operations::SettingsFileError&) {
    return std::nullopt;
  }
}

// The device's settings space once every planned range has been written.
Space Expected(Space space, const std::vector<RangeWrite>& plan, const Bytes& data) {
  // Bytes that fall past the end of the settings space are skipped rather than written.
  for (const auto& write : plan) {
    for (std::size_t p = 0; p < write.byteCount && write.deviceOffset + p < space.size(); ++p) {
      space[write.deviceOffset + p] = data[write.dataPosition + p];
    }
  }
  return space;
}

// The simulated device takes the file's device version, and the fuzzed table is copied into its
// settings space at kRangeTableOffset. The rest of the check then turns on the table versions and
// the plan.
void WriteIntoDevice(FuzzInput file, const operations::SettingsFile& settings, const Bytes& deviceTable,
                     const std::optional<std::vector<RangeWrite>>& plan) {
  sim::DeviceSetup setup;
  setup.identity.deviceVersion = settings.deviceVersion;
  testing::JobRig rig(setup);
  auto& space = rig.boot().settings.bytes;
  std::copy(deviceTable.begin(), deviceTable.end(), space.begin() + sim::kRangeTableOffset);
  const Space before = space;
  rig.host.settingsFile = ScratchFile("saved.pset", file);

  const auto outcome = operations::RunWriteSettingsJob(rig.environment());
  // The file's table version is compared with byte 1 of the device's table. Data shorter than 4
  // bytes never matches.
  const bool versionsMatch =
      settings.settingsData.size() >= 4 && operations::TableVersion(settings.settingsData) == deviceTable[1];
  Require(!rig.portOpen(), "the port was left open");
  // A job that does not complete may do so only when the versions differ or no plan exists, and it
  // must leave every device byte as before.
  if (outcome != operations::JobOutcome::Completed) {
    Require(!versionsMatch || !plan, "a file the plan accepts was refused");
    Require(space == before, "a refused file changed the device");
    return;
  }
  // A completed job requires both checks to pass, and the device must then equal the old space
  // with only the planned ranges copied in.
  Require(versionsMatch && plan, "a file the checks refuse was written");
  Require(space == Expected(before, *plan, settings.settingsData), "the device holds what the file did not give");
}

}  // namespace

// The first kDeviceTableSize bytes form the device table, padded with zeros when the input is
// shorter. The remaining bytes are the settings file.
void FuzzSettingsFile(FuzzInput input) {
  ByteSource source(input);
  Bytes deviceTable = source.take(operations::kDeviceTableSize);
  deviceTable.resize(operations::kDeviceTableSize);
  const FuzzInput file = source.rest();

  const auto settings = TakeApart(file);
  if (!settings) return;
  // TableVersion must throw exactly when the data is shorter than 4 bytes.
  try {
    operations::TableVersion(settings->settingsData);
    Require(settings->settingsData.size() >= 4, "a table without its head was read");
  } catch (const operations::SettingsFileError&) {
    Require(settings->settingsData.size() < 4, "a table with its head was refused");
  }
  // The plan is attempted only when the table head is present.
  const auto plan = settings->settingsData.size() >= 4 ? Plan(settings->settingsData, deviceTable) : std::nullopt;
  WriteIntoDevice(file, *settings, deviceTable, plan);
}

}  // namespace vortaboot::fuzz
