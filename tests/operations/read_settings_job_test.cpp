/*
 * Tests RunReadSettingsJob against the simulated device behind JobRig. The job sends Identify,
 * runs an optional device check, and reads blocks 1 to 127 in order. It then saves a scrambled
 * settings file named after the injected clock's minute and reports the path to the host. Tests
 * cover progress, name collisions and concurrent jobs, folder problems found before the port
 * opens, and link faults that escape as exceptions. They also cover a folder vanishing mid-read
 * and an unplugged adapter. After every outcome the port and the job's window must be closed.
 */
#include "operations/read_settings_job.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <thread>

#include "job_rig.h"
#include "link/boot_commands.h"
#include "link/link_error.h"
#include "operations/new_settings_file.h"
#include "operations/settings_file.h"
#include "temp_folder.h"

namespace vortaboot::operations {
namespace {

using testing::JobRig;
using testing::ReadFileBytes;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const LocalDateTime kMoment{2024, 12, 4, 9, 5};
const char* const kName = "2024_12_04_09_05.pset";

// Bundles a temporary target folder and a rig; run() always passes the fixed moment as the clock.
struct ReadRun {
  explicit ReadRun(sim::DeviceSetup setup = {}) : rig(std::move(setup)) {}
  JobOutcome run() {
    return RunReadSettingsJob(rig.environment(), {folder.path(), [] { return kMoment; }});
  }
  std::filesystem::path file() const { return folder / kName; }

  testing::TempFolder folder;
  JobRig rig;
};

// Lets TEST_F bodies use run(), rig and folder directly.
struct ReadSettings : ::testing::Test, ReadRun {};

TEST_F(ReadSettings, SavesBlocksOneToLastScrambledUnderTheDateAndTime) {
  // The success box must appear while the window and the port are still open; both are closed by
  // the time run returns.
  rig.host.onMessageBox = [&] {
    EXPECT_TRUE(rig.host.windowAlive);
    EXPECT_TRUE(rig.portOpen());
  };
  EXPECT_EQ(run(), JobOutcome::Completed);
  EXPECT_EQ(rig.host.informations, std::vector<std::string>{"Настройки сохранены в файл " + file().string()});

  const auto bytes = ReadFileBytes(file());
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 4066u);
  // The file's first two bytes hold the device version; the rest is the scrambled settings data.
  EXPECT_EQ((*bytes)[0], 0x04) << "DeviceVersion, low byte first";
  EXPECT_EQ((*bytes)[1], 0x01);
  const auto settings = TakeSettingsFileApart(*bytes);
  const auto& space = rig.boot().settings.bytes;
  // The file carries the device's settings space from byte 32 on, so space byte 40 becomes
  // settingsData[8].
  EXPECT_EQ(settings.settingsData, Bytes(space.begin() + 32, space.end()));
  EXPECT_NE(Bytes(bytes->begin() + 2, bytes->end()), settings.settingsData) << "stored scrambled";
  EXPECT_FALSE(rig.portOpen());
  EXPECT_FALSE(rig.host.windowAlive);
}

// A caller that knows what the device must be (an upgrade and its image)
// has it refused as soon as it answers, before any block is read.
TEST_F(ReadSettings, ADeviceTheCheckRefusesIsReadNothingFrom) {
  std::vector<std::pair<int, int>> asked;
  // The check receives the type and version Identify reported; a non-null message refuses the
  // device and becomes the host error.
  const DeviceCheck refuseVersion0104 = [&](std::uint8_t type, std::uint16_t version) -> const char* {
    asked.emplace_back(type, version);
    return version == 0x0104 ? "Тип МК не совпадает с версией ПО." : nullptr;
  };
  EXPECT_EQ(RunReadSettingsJob(rig.environment(), {folder.path(), [] { return kMoment; }}, refuseVersion0104),
            JobOutcome::Failed);
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{0x2A, 0x0104}}));
  EXPECT_EQ(rig.host.errors, std::vector<std::string>{"Тип МК не совпадает с версией ПО."});
  // Only Identify went out, so no block was read before the refusal.
  EXPECT_EQ(rig.codes(), std::vector<std::uint8_t>{link::Identify});
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_FALSE(rig.portOpen());

  // A fresh run with an accept-all check completes, so passing a check does not by itself fail the
  // job.
  ReadRun accepted;
  const DeviceCheck acceptAll = [](std::uint8_t, std::uint16_t) -> const char* { return nullptr; };
  EXPECT_EQ(RunReadSettingsJob(accepted.rig.environment(), {accepted.folder.path(), [] { return kMoment; }}, acceptAll),
            JobOutcome::Completed);
}

TEST_F(ReadSettings, AsksForEachBlockOnceInOrder) {
  ASSERT_EQ(run(), JobOutcome::Completed);
  std::vector<std::uint16_t> blocks;
  for (const auto& request : rig.requests()) {
    if (request.code == link::ReadBlock) blocks.push_back(sim::wordAt(request.payload, 0));
  }
  // Block 0 is never requested; blocks 1 to 127 are each asked for exactly once.
  ASSERT_EQ(blocks.size(), 127u);
  for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(blocks[i], i + 1);
  EXPECT_EQ(rig.rs->ReplyTimeout, 500);
}

TEST_F(ReadSettings, ProgressRunsFromOneToHundredWithoutCancel) {
  ASSERT_EQ(run(), JobOutcome::Completed);
  const auto gauges = rig.host.gauges();
  // One gauge value before the first block and one after each block give 128.
  ASSERT_EQ(gauges.size(), 128u);
  EXPECT_EQ(gauges[0], 0);
  EXPECT_EQ(gauges[1], 1);
  EXPECT_EQ(gauges[64], 50) << "64 of 127 is 50.39";
  EXPECT_EQ(gauges.back(), 100);
  const auto& events = rig.host.events;
  const auto work = std::find(events.begin(), events.end(), "label:Чтение настроек...");
  ASSERT_NE(work, events.end());
  // The label and a zero gauge come before the gauge is shown, and the cancel button is hidden
  // after the first pump.
  EXPECT_EQ(std::vector<std::string>(work, work + 5),
            (std::vector<std::string>{"label:Чтение настроек...", "gauge:0", "gauge-shown", "pump", "cancel-hidden"}));
}

std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Dereferences the read result, so the file must exist.
Bytes SettingsDataIn(const fs::path& file) { return TakeSettingsFileApart(*ReadFileBytes(file)).settingsData; }

TEST_F(ReadSettings, LaterReadsInTheSameMinuteTakeTheNextFreeNumber) {
  ASSERT_EQ(run(), JobOutcome::Completed);
  const auto first = ReadFileBytes(file());
  // Changing space byte 40 between runs makes each later file distinguishable through
  // settingsData[8].
  rig.boot().settings.bytes[40] = 0x5A;
  ASSERT_EQ(run(), JobOutcome::Completed);
  rig.boot().settings.bytes[40] = 0x6B;
  ASSERT_EQ(run(), JobOutcome::Completed);

  EXPECT_EQ(FolderEntries(folder.path()),
            (std::vector<std::string>{kName, "2024_12_04_09_05_2.pset", "2024_12_04_09_05_3.pset"}));
  EXPECT_EQ(ReadFileBytes(file()), first) << "the first file was kept as it was";
  EXPECT_EQ(SettingsDataIn(folder / "2024_12_04_09_05_2.pset")[8], 0x5A);
  EXPECT_EQ(SettingsDataIn(folder / "2024_12_04_09_05_3.pset")[8], 0x6B);
  EXPECT_EQ(rig.host.informations,
            (std::vector<std::string>{"Настройки сохранены в файл " + (folder / kName).string(),
                                      "Настройки сохранены в файл " + (folder / "2024_12_04_09_05_2.pset").string(),
                                      "Настройки сохранены в файл " + (folder / "2024_12_04_09_05_3.pset").string()}));
}

// Whatever already has the name, a read-only file, a link or a folder,
// stays as it is, and what a link points to is never written.
TEST_F(ReadSettings, NothingInTheFolderIsReplacedOrWrittenThroughALink) {
  testing::TempFolder elsewhere;
  const fs::path victim = elsewhere / "victim.txt";
  testing::WriteFileText(victim, "keep me");
  // Number 1 is a read-only file and number 2 is a link to a file outside the folder. The
  // temporary name for 1 is a symlink and the one for 3 is a hard link to that same file. Number 3
  // itself is a folder, so the first free number is 4.
  testing::WriteFileText(file(), "read-only older file");
  fs::permissions(file(), fs::perms::owner_read);
  std::error_code noLinks;
  fs::create_symlink(victim, folder / "2024_12_04_09_05_2.pset", noLinks);
  // Without symlink support the test cannot set up its collisions, so it is skipped.
  if (noLinks) GTEST_SKIP() << "no symbolic link can be made here: " << noLinks.message();
  fs::create_symlink(victim, folder / (std::string(kName) + ".partial"));
  fs::create_hard_link(victim, folder / "2024_12_04_09_05_3.pset.partial");
  fs::create_directory(folder / "2024_12_04_09_05_3.pset");

  ASSERT_EQ(run(), JobOutcome::Completed);

  EXPECT_EQ(testing::ReadFileText(victim), "keep me");
  EXPECT_EQ(testing::ReadFileText(file()), "read-only older file");
  EXPECT_EQ(rig.host.informations,
            std::vector<std::string>{"Настройки сохранены в файл " + (folder / "2024_12_04_09_05_4.pset").string()});
  const auto& space = rig.boot().settings.bytes;
  EXPECT_EQ(SettingsDataIn(folder / "2024_12_04_09_05_4.pset"), Bytes(space.begin() + 32, space.end()));
  EXPECT_FALSE(fs::is_symlink(folder / "2024_12_04_09_05_4.pset"));
  // The five prepared entries plus file 4 make six; any more would be a leftover temporary file.
  EXPECT_EQ(FolderEntries(folder.path()).size(), 6u) << "no temporary file left behind";
}

// Two devices read at once into one folder, within the same minute.
TEST(ReadSettingsAtOnce, TwoJobsInOneFolderLeaveTwoFilesEachWithItsOwnDevice) {
  testing::TempFolder folder;
  // Twenty rounds of two racing jobs; each ReadRun has its own rig, but both write into one shared
  // folder.
  for (int round = 0; round < 20; ++round) {
    std::array<ReadRun, 2> reads;
    // Distinct marks at space byte 40 tell the two devices' files apart.
    reads[0].rig.boot().settings.bytes[40] = 0x11;
    reads[1].rig.boot().settings.bytes[40] = 0x22;
    std::array<std::thread, 2> threads;
    for (int i = 0; i < 2; ++i) {
      threads[i] = std::thread([&, i] {
        EXPECT_EQ(RunReadSettingsJob(reads[i].rig.environment(), {folder.path(), [] { return kMoment; }}),
                  JobOutcome::Completed);
      });
    }
    for (auto& thread : threads) thread.join();

    std::set<std::uint8_t> marks;
    for (auto& read : reads) {
      ASSERT_EQ(read.rig.host.informations.size(), 1u);
      // The saved name is taken from the success message by stripping its fixed prefix.
      const std::string name = read.rig.host.informations[0].substr(std::string("Настройки сохранены в файл ").size());
      const std::uint8_t mark = SettingsDataIn(folder / name)[8];
      EXPECT_EQ(mark, read.rig.boot().settings.bytes[40]) << name << " holds the other device's settings";
      marks.insert(mark);
    }
    EXPECT_EQ(marks.size(), 2u);
    EXPECT_EQ(FolderEntries(folder.path()), (std::vector<std::string>{kName, "2024_12_04_09_05_2.pset"}));
    // Emptying the folder lets the next round number from 1 again.
    for (const auto& name : FolderEntries(folder.path())) fs::remove(folder / name);
  }
}

TEST_F(ReadSettings, FolderThatCannotTakeTheFileIsReportedBeforeThePortOpens) {
  testing::WriteFileText(folder / "plain", "");
  struct Case {
    fs::path target;
    const char* why;
  };
  const Case cases[] = {{folder / "missing", "файл или папка не найдены"}, {folder / "plain", "это не папка"}};
  for (const auto& c : cases) {
    // A fresh rig per case, so the opens and requests checked below belong to that case alone.
    JobRig fresh;
    EXPECT_EQ(RunReadSettingsJob(fresh.environment(), {c.target, [] { return kMoment; }}), JobOutcome::Failed);
    EXPECT_EQ(fresh.host.errors, std::vector<std::string>{"Нельзя сохранить файл настроек в папку " +
                                                          c.target.string() + ": " + c.why + "."});
    EXPECT_TRUE(fresh.link.ports.opens.empty()) << "nobody was asked to power-cycle the device";
    EXPECT_TRUE(fresh.requests().empty());
  }
}

struct ReadFailure {
  const char* name;
  sim::ReplyFault fault;
  const char* message;
};

// Makes gtest print the case name instead of raw bytes.
void PrintTo(const ReadFailure& c, std::ostream* out) { *out << c.name; }

class FailedRead : public ::testing::TestWithParam<ReadFailure> {};

// Every attempt at block 50 fails the same way.
TEST_P(FailedRead, LeavesNoFileAndClosesEverything) {
  sim::DeviceSetup setup;
  // Faults are placed on the 50th through 52nd ReadBlock commands.
  for (std::uint32_t attempt : {50u, 51u, 52u}) {
    setup.faults.push_back({GetParam().fault, sim::CommandSelector::nthWithCode(link::ReadBlock, attempt)});
  }
  ReadRun read(setup);
  try {
    // Link errors escape run() as exceptions rather than becoming a Failed outcome.
    read.run();
    FAIL() << "the error must leave the job";
  } catch (const link::LinkError& error) {
    EXPECT_STREQ(error.what(), GetParam().message);
  }
  // No partial or temporary file remains after the failure.
  EXPECT_TRUE(std::filesystem::is_empty(read.folder.path()));
  EXPECT_FALSE(read.rig.portOpen());
  EXPECT_FALSE(read.rig.host.windowAlive);
  EXPECT_TRUE(read.rig.host.informations.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailedRead,
    ::testing::Values(ReadFailure{"NoReply", sim::ReplyFault::NoReply,
                                  "RS232. Нет связи. Проверьте правильность соединения PC и устройства."},
                      ReadFailure{"Busy", sim::ReplyFault::Busy,
                                  "Устройство занято. Возможно, оно находится в режиме местного управления."},
                      ReadFailure{"ShortPayload", sim::ReplyFault::ShortPayload, "RS232. Ошибка обмена.(5)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The folder disappears while the device is read.
TEST_F(ReadSettings, FailedSaveNamesTheReasonAndLeavesNothingBehind) {
  const fs::path target = folder / "gone";
  fs::create_directory(target);
  // The folder is removed during the read, after it passed the check made before the port opened.
  rig.link.ui.onPump = [&] { fs::remove(target); };
  try {
    RunReadSettingsJob(rig.environment(), {target, [] { return kMoment; }});
    FAIL() << "the job saved a file into a missing folder";
  } catch (const SettingsFileSaveError& error) {
    // The save error names the final path with the reason, and escapes as an exception.
    EXPECT_EQ(std::string(error.what()),
              "Не удалось записать файл настроек " + (target / kName).string() + ": файл или папка не найдены.");
  }
  EXPECT_TRUE(FolderEntries(folder.path()).empty());
  EXPECT_FALSE(rig.portOpen());
  EXPECT_TRUE(rig.host.informations.empty());
}

// A cable pulled mid-read ends the job at once, saving nothing: the box
// says the adapter went, how many blocks were read, and what to do.
TEST(ReadSettingsUnplugged, EndsAtOnceSavingNothing) {
  struct Case {
    std::size_t requests;
    const char* done;
  };
  // Identify first, then a ReadBlock for each block.
  for (const auto& c :
       {Case{1, "Прочитано блоков настроек: 0 из 127"}, Case{1 + 50, "Прочитано блоков настроек: 50 из 127"}}) {
    ReadRun read;
    // The first case cuts the link right after Identify; the second cuts it after Identify and 50
    // block reads.
    read.rig.unplugAfter(c.requests);
    EXPECT_EQ(read.run(), JobOutcome::Failed) << c.requests;
    EXPECT_EQ(read.rig.host.errors,
              std::vector<std::string>{"Адаптер COM1 отключён: связь с устройством потеряна.\n" + std::string(c.done) +
                                       "; файл не сохранён, МК не изменён.\n"
                                       "Подключите адаптер снова и выполните шаг 1 заново."});
    // One line write more than the requests let through is recorded.
    EXPECT_EQ(read.rig.link.line.writes.size(), c.requests + 1) << c.requests;
    EXPECT_TRUE(std::filesystem::is_empty(read.folder.path()));
    // The host is told of the lost adapter exactly once.
    EXPECT_EQ(std::count(read.rig.host.events.begin(), read.rig.host.events.end(), "adapter-lost"), 1);
    EXPECT_FALSE(read.rig.portOpen());
  }
}

}  // namespace
}  // namespace vortaboot::operations
