/*
 * Runs the write-settings job against a simulated device through JobRig, then checks the commands
 * sent, the device's settings bytes and the host's messages. WriteRun holds a temporary folder and
 * a rig. Its run saves a file there, points the host at it and starts the job, and its deviceTable
 * replaces the device's range table. putTable lays out one table format both in device space and
 * in file data, where a data position is the settings offset minus 32. The tests cover a round
 * trip with the read job, read-back verification, how each file range pairs with a device range in
 * 32-byte pieces, refused files and losing the link mid-write.
 */
#include "operations/write_settings_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>

#include "job_rig.h"
#include "link/boot_commands.h"
#include "link/link_error.h"
#include "operations/input_files.h"
#include "operations/read_settings_job.h"
#include "operations/settings_file.h"
#include "sim/default_settings.h"
#include "special_files.h"
#include "temp_folder.h"

namespace vortaboot::operations {
namespace {

using testing::JobRig;
using Bytes = std::vector<std::uint8_t>;

// The version word the simulated device reports; files composed with it pass the job's version
// check, while kVersion + 1 is refused.
constexpr std::uint16_t kVersion = 0x0104;  // the simulated device's

// One table entry: a settings-space offset and a length, where the range carries length minus 4
// bytes (length 40 carries 36).
struct Range {
  std::uint16_t offset;
  std::uint16_t length;
};

void putWord(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = value & 0xFF;
  bytes[at + 1] = value >> 8;
}

// A range table at `table`, EntryCount first, in settings-space bytes or in
// settings data (which starts at offset 32).
void putTable(std::span<std::uint8_t> bytes, std::size_t table, std::uint8_t count, std::uint8_t version,
              const std::vector<Range>& ranges) {
  // Byte 0 is the entry count and byte 1 the layout version; bytes 2 and 3 are left as they were.
  bytes[table] = count;
  bytes[table + 1] = version;
  // Entry i, counting from 1, sits 4 * i bytes in, past the 4-byte head: offset word then length
  // word, so a count of 3 needs 16 bytes.
  for (std::size_t i = 1; i <= ranges.size(); ++i) {
    putWord(bytes, table + 4 * i, ranges[i - 1].offset);
    putWord(bytes, table + 4 * i + 2, ranges[i - 1].length);
  }
}

// Settings data whose byte at position p is p's low byte plus 1 (never 0xFF
// like blank device memory), with a table.
Bytes settingsData(std::uint8_t count, std::uint8_t version, const std::vector<Range>& ranges,
                   std::size_t size = 4064) {
  Bytes data(size);
  for (std::size_t p = 0; p < size; ++p) data[p] = static_cast<std::uint8_t>(p + 1);
  // A buffer under 4 bytes cannot hold the table head, so it keeps only the fill pattern.
  if (size >= 4) putTable(data, 0, count, version, ranges);
  return data;
}

struct WriteRun {
  explicit WriteRun(sim::DeviceSetup setup = {}) : rig(std::move(setup)) {}

  // Saves the bytes in the temp folder and sets them as the host's chosen settings file, so the
  // job's file choice returns this file.
  JobOutcome run(const Bytes& fileBytes) {
    const auto file = folder / "saved.pset";
    testing::WriteFileBytes(file, fileBytes);
    rig.host.settingsFile = file;
    return RunWriteSettingsJob(rig.environment());
  }
  JobOutcome run(const Bytes& data, std::uint16_t version) { return run(ComposeSettingsFile(version, data)); }

  // These 96 bytes hold a 4-byte head and room for 23 four-byte entries; zeroing them first leaves
  // no entry of the earlier table beyond the new ones.
  void deviceTable(std::uint8_t count, std::uint8_t version, const std::vector<Range>& ranges) {
    auto& space = rig.boot().settings.bytes;
    std::fill(space.begin() + 32, space.begin() + 128, 0);
    putTable(space, 32, count, version, ranges);
  }

  // The commands after the three table reads.
  std::vector<sim::Request> writes() const {
    // Removing ReadBlock drops the read-back blocks as well, leaving OpenRange, WriteBuffer and
    // StoreBuffer in the order sent.
    auto requests = rig.requests();
    std::erase_if(requests, [](const auto& r) { return r.code == link::Identify || r.code == link::ReadBlock; });
    return requests;
  }
  long count(std::uint8_t code) const {
    const auto codes = rig.codes();
    return std::count(codes.begin(), codes.end(), code);
  }

  testing::TempFolder folder;
  JobRig rig;
};

struct WriteSettings : ::testing::Test, WriteRun {};

// The read job names its file after the supplied clock, which is why the write below opens
// 2025_03_05_07_00.pset.
TEST_F(WriteSettings, FileReadFromTheDeviceWritesBackUnchangedAndRestoresWhatChanged) {
  ASSERT_EQ(RunReadSettingsJob(rig.environment(), {folder.path(),
                                                   [] {
                                                     return LocalDateTime{2025, 3, 5, 7, 0};
                                                   }}),
            JobOutcome::Completed);
  const auto original = rig.boot().settings.bytes;
  // Overwrites each default range's carried bytes, length minus 4 from its offset, so the
  // comparison below proves every range was rewritten from the file.
  for (const auto& range : sim::defaultRanges()) {
    std::fill_n(rig.boot().settings.bytes.begin() + range.offset, range.length - 4, 0xEE);
  }
  rig.host.settingsFile = folder / "2025_03_05_07_00.pset";
  EXPECT_EQ(RunWriteSettingsJob(rig.environment()), JobOutcome::Completed);
  EXPECT_EQ(rig.host.informations.back(), "Настройки записаны в МК");
  EXPECT_TRUE(rig.boot().settings.bytes == original) << "every range rewritten with its own content";
  EXPECT_FALSE(rig.portOpen());
}

TEST(WriteSettingsVerified, ReadsBackTheBlocksOfTheWrittenRangesAndCatchesAByteNotKept) {
  // Range 3 of the default device is at 0xC0 (range 2 carries nothing); the
  // fault inverts the first byte the third StoreBuffer stores.
  sim::DeviceSetup corrupting;
  corrupting.faults = {{sim::ReplyFault::CorruptStore, sim::CommandSelector::nthWithCode(link::StoreBuffer, 3)}};
  struct Case {
    const char* name;
    sim::DeviceSetup setup;
    bool verify;
    JobOutcome outcome;
  };
  for (const auto& [name, setup, verify, outcome] : {
           Case{"sound memory, verified", {}, true, JobOutcome::Completed},
           Case{"corrupted, verified", corrupting, true, JobOutcome::Failed},
           Case{"corrupted, not verified", corrupting, false, JobOutcome::Completed},
       }) {
    testing::TempFolder folder;
    JobRig rig(setup);
    ASSERT_EQ(RunReadSettingsJob(rig.environment(), {folder.path(),
                                                     [] {
                                                       return LocalDateTime{2025, 3, 5, 7, 0};
                                                     }}),
              JobOutcome::Completed);
    // Requests up to here belong to the read job; only the write job's are looked at below.
    const std::size_t before = rig.requests().size();
    // The file from the read job holds this same byte, so the write sends it to 0xC0 and the fault
    // stores its inverse.
    const std::uint8_t kept = rig.boot().settings.bytes[0xC0];
    rig.host.settingsFile = folder / "2025_03_05_07_00.pset";
    EXPECT_EQ(RunWriteSettingsJob(rig.environment(), {.verify = verify}), outcome) << name;

    auto codes = rig.codes();
    codes.erase(codes.begin(), codes.begin() + static_cast<long>(before));
    std::set<std::uint8_t> kinds(codes.begin(), codes.end());
    EXPECT_EQ(kinds, (std::set<std::uint8_t>{link::Identify, link::ReadBlock, link::OpenRange, link::WriteBuffer,
                                             link::StoreBuffer}))
        << name << ": only commands the job sends anyway";
    // The bytes carried of the default ranges lie in blocks 2-3, 6-7, 8-15,
    // 18-20 and 32-63; the three table reads come first.
    const long reads = std::count(codes.begin(), codes.end(), link::ReadBlock);
    // Blocks 2-3, 6-7, 8-15, 18-20 and 32-63 give 2 + 2 + 8 + 3 + 32 = 47 read-back blocks;
    // without verify only the three table reads remain.
    EXPECT_EQ(reads, verify ? 3 + 47 : 3) << name;
    if (outcome == JobOutcome::Failed) {
      const auto inverted = static_cast<std::uint8_t>(~kept);
      char expected[200];
      std::snprintf(expected, sizeof expected,
                    "Проверка записи не прошла: диапазон 3 (смещение 0x00C0), байт 0 (смещение 0x00C0): "
                    "записано 0x%02X, прочитано 0x%02X.",
                    kept, inverted);
      EXPECT_EQ(rig.host.errors, std::vector<std::string>{expected}) << name;
      EXPECT_TRUE(rig.host.informations.size() == 1) << "only the read's closing message";
    } else {
      EXPECT_EQ(rig.host.informations.back(), "Настройки записаны в МК") << name;
    }
    EXPECT_FALSE(rig.portOpen()) << name;
  }
}

// pieces lists each expected WriteBuffer as its piece index and byte count.
struct RangeCase {
  const char* name;
  Range file;
  Range device;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> pieces;  // index, byte count
};

void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }

class RangeCommands : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeCommands, TheFileRangeGoesToTheDeviceRangeInPieces) {
  const auto& c = GetParam();
  WriteRun write;
  write.deviceTable(1, 1, {c.device});
  const Bytes data = settingsData(1, 1, {c.file});
  ASSERT_EQ(write.run(data, kVersion), JobOutcome::Completed);

  const auto sent = write.writes();
  // One OpenRange, one WriteBuffer per piece, then one StoreBuffer.
  ASSERT_EQ(sent.size(), c.pieces.size() + 2);
  // The announced length comes from the device entry even when the file's entry is shorter: {232,
  // 60} announces 56 though only 36 bytes are sent.
  const std::uint16_t announced = c.device.length - 4;
  EXPECT_EQ(sent.front().code, link::OpenRange);
  EXPECT_EQ(sent.front().payload,
            (Bytes{static_cast<std::uint8_t>(c.device.offset), static_cast<std::uint8_t>(c.device.offset >> 8),
                   static_cast<std::uint8_t>(announced), static_cast<std::uint8_t>(announced >> 8)}));
  EXPECT_EQ(sent.back().code, link::StoreBuffer);
  EXPECT_EQ(sent.back().payload, sent.front().payload);
  // Data position of the file range: settings offset 200 is data position 168, and piece k carries
  // data from 168 + 32 * k.
  const std::size_t from = c.file.offset - 32;
  for (std::size_t k = 0; k < c.pieces.size(); ++k) {
    const auto& piece = sent[k + 1];
    EXPECT_EQ(piece.code, link::WriteBuffer);
    // A piece payload is an index word, a count word, then the bytes.
    EXPECT_EQ(sim::wordAt(piece.payload, 0), c.pieces[k].first);
    EXPECT_EQ(sim::wordAt(piece.payload, 2), c.pieces[k].second);
    const Bytes expected(data.begin() + from + 32 * k, data.begin() + from + 32 * k + c.pieces[k].second);
    EXPECT_EQ(Bytes(piece.payload.begin() + 4, piece.payload.end()), expected) << "piece " << k;
  }
}

// The carried count is the smaller length minus 4: min(40, 60) - 4 = 36 gives pieces of 32 and 4,
// min(100, 68) - 4 = 64 gives two full pieces, and 4 - 4 = 0 sends only OpenRange and StoreBuffer.
INSTANTIATE_TEST_SUITE_P(Lengths, RangeCommands,
                         ::testing::Values(RangeCase{"ShorterFileRange", {200, 40}, {232, 60}, {{0, 32}, {1, 4}}},
                                           RangeCase{"ShorterDeviceRange", {300, 100}, {300, 68}, {{0, 32}, {1, 32}}},
                                           RangeCase{"NothingToCarry", {64, 4}, {64, 4}, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The device table holds 7 entries and the file 5, so only 5 ranges are opened.
TEST_F(WriteSettings, EntriesUpToTheSmallerCountAreWritten) {
  std::vector<Range> ranges;
  for (std::uint16_t i = 0; i < 8; ++i) ranges.push_back({static_cast<std::uint16_t>(256 + 64 * i), 40});
  deviceTable(7, 1, ranges);
  // Entry 6 sits at 256 + 64 * 5 = 576; its byte is saved before the write to show that entry
  // stays untouched.
  const std::uint8_t sixth = rig.boot().settings.bytes[256 + 64 * 5];
  ASSERT_EQ(run(settingsData(5, 1, ranges), kVersion), JobOutcome::Completed);
  EXPECT_EQ(count(link::OpenRange), 5);
  // Entry 5 at 512 must hold the file data at position 512 - 32 = 480, which the table at data
  // positions 0-3 does not reach.
  EXPECT_EQ(rig.boot().settings.bytes[256 + 64 * 4], settingsData(0, 0, {})[256 + 64 * 4 - 32]);
  EXPECT_EQ(rig.boot().settings.bytes[256 + 64 * 5], sixth) << "entry 6 of the device untouched";

  WriteRun eight;
  eight.deviceTable(8, 1, ranges);
  ASSERT_EQ(eight.run(settingsData(8, 1, ranges), kVersion), JobOutcome::Completed);
  const auto gauges = eight.rig.host.gauges();
  // The first seven gauge values: 0, 33, 67, 100 across the three table blocks, then the write's
  // gauge starting again at 0 across eight entries.
  EXPECT_EQ(std::vector<int>(gauges.begin(), gauges.begin() + 7), (std::vector<int>{0, 33, 67, 100, 0, 12, 25}));
  EXPECT_EQ(eight.rig.host.labels(),
            (std::vector<std::string>{"Переподключите питание МК", "Чтение FAT...", "Запись настроек..."}));
}

// A zero count in the file means no write commands are sent even though the device table lists 6
// entries, yet the success message is still shown.
TEST_F(WriteSettings, EntryCountZeroWritesNothingButReportsSuccess) {
  deviceTable(6, 1, {{64, 68}});
  EXPECT_EQ(run(settingsData(0, 1, {}), kVersion), JobOutcome::Completed);
  EXPECT_TRUE(writes().empty());
  EXPECT_EQ(rig.host.informations, std::vector<std::string>{"Настройки записаны в МК"});
}

// The file's version word is compared with the one Identify returns, so the refusal comes before
// any table block is read.
TEST_F(WriteSettings, FileFromAnotherDeviceVersionIsRefusedBeforeAnyRead) {
  EXPECT_EQ(run(settingsData(1, 1, {{64, 68}}), kVersion + 1), JobOutcome::Failed);
  EXPECT_EQ(rig.host.errors, std::vector<std::string>{"Версия настроек не совпадает с версией устройства!"});
  EXPECT_EQ(rig.codes(), std::vector<std::uint8_t>{link::Identify});
  EXPECT_FALSE(rig.portOpen());
}

// Table byte 1 is 2 in the file and 1 on the device, which the job can only see after the three
// table reads.
TEST_F(WriteSettings, FileForAnotherLayoutIsRefusedAfterReadingTheTable) {
  EXPECT_EQ(run(settingsData(1, 2, {{64, 68}}), kVersion), JobOutcome::Failed);
  EXPECT_EQ(rig.host.errors, std::vector<std::string>{"Версия настроек не совпадает с версией прошивки!"});
  EXPECT_EQ(count(link::ReadBlock), 3);
  EXPECT_TRUE(writes().empty());
}

// With no settings file set on the host, the job returns NoFile, shows no error, sends only
// Identify and closes its window.
TEST_F(WriteSettings, DialogClosedEndsSilently) {
  EXPECT_EQ(RunWriteSettingsJob(rig.environment()), JobOutcome::NoFile);
  EXPECT_TRUE(rig.host.errors.empty());
  EXPECT_EQ(rig.codes(), std::vector<std::uint8_t>{link::Identify});
  EXPECT_FALSE(rig.host.windowAlive);
  EXPECT_FALSE(rig.portOpen());
}

// A name typed into the dialog may be anything: it is read without
// blocking, once, and refused with its reason before anything is written.
TEST_F(WriteSettings, ChosenFileThatIsNoRegularFileIsRefusedWithItsReason) {
  const auto pipe = folder / "pipe.pset";
  if (!testing::MakePipe(pipe)) GTEST_SKIP() << "no pipe can be made in a folder here";
  rig.host.settingsFile = pipe;
  EXPECT_EQ(RunWriteSettingsJob(rig.environment()), JobOutcome::Failed);
  EXPECT_EQ(rig.host.errors, std::vector<std::string>{"Не удалось прочитать файл настроек " + pipe.string() +
                                                      ": это не обычный файл (устройство, канал или сокет)."});
  EXPECT_EQ(rig.codes(), std::vector<std::uint8_t>{link::Identify});
  EXPECT_FALSE(rig.portOpen());
}

struct BadFile {
  const char* name;
  Bytes fileBytes;
  std::vector<Range> deviceRanges;
  std::uint8_t deviceCount;
  // Whether the device's table was read before the refusal: a file damaged
  // in itself is refused as soon as it is chosen.
  bool readsTable;
};

void PrintTo(const BadFile& c, std::ostream* out) { *out << c.name; }

// Composes with kVersion so the version check passes and the refusal comes from the data itself.
Bytes file(const Bytes& data) { return ComposeSettingsFile(kVersion, data); }

class RefusedFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(RefusedFile, IsReportedAndNothingIsWritten) {
  const auto& c = GetParam();
  WriteRun write;
  write.deviceTable(c.deviceCount, 1, c.deviceRanges);
  const auto before = write.rig.boot().settings.bytes;
  EXPECT_EQ(write.run(c.fileBytes), JobOutcome::Failed);
  ASSERT_EQ(write.rig.host.errors.size(), 1u);
  EXPECT_FALSE(write.rig.host.errors[0].empty());
  EXPECT_TRUE(write.writes().empty());
  EXPECT_EQ(write.count(link::ReadBlock), c.readsTable ? 3 : 0);
  EXPECT_TRUE(write.rig.boot().settings.bytes == before);
  EXPECT_FALSE(write.rig.portOpen());
}

// n eight-byte ranges back to back from offset 128, each carrying 4 bytes.
std::vector<Range> manyRanges(std::size_t n) {
  std::vector<Range> ranges;
  for (std::size_t i = 0; i < n; ++i) ranges.push_back({static_cast<std::uint16_t>(128 + 8 * i), 8});
  return ranges;
}

// One byte lacks the version word; 2 data bytes lack the table head; 10 bytes with count 3 end
// before the 16 the entries need; 24 entries exceed the table's room; offset 16 lies before the
// data at 32; 4000 + 200 passes 4096; length 3 is under 4. Only the device entry of length 2 needs
// the table read.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFile,
    ::testing::Values(
        BadFile{"OneByte", {0x04}, {{64, 68}}, 1, false},
        BadFile{"NoTableHead", file(Bytes{1, 1}), {{64, 68}}, 1, false},
        BadFile{"TableCutShort", file(settingsData(3, 1, {{64, 8}}, 10)), manyRanges(3), 3, false},
        BadFile{"MoreEntriesThanTheDeviceTableHolds", file(settingsData(24, 1, manyRanges(24))), manyRanges(23), 24,
                false},
        BadFile{"RangeBeforeTheSettings", file(settingsData(1, 1, {{16, 20}})), {{64, 68}}, 1, false},
        BadFile{"RangePastTheFile", file(settingsData(1, 1, {{4000, 200}})), {{64, 200}}, 1, false},
        BadFile{"FileRangeShorterThanFour", file(settingsData(1, 1, {{64, 3}})), {{64, 68}}, 1, false},
        BadFile{
            "DeviceRangeShorterThanFour", file(settingsData(2, 1, {{64, 8}, {96, 8}})), {{64, 8}, {96, 2}}, 2, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriteSettings, LinkErrorLeavesEarlierRangesWritten) {
  sim::DeviceSetup setup;
  // The second, third and fourth OpenRange commands get no reply, so range 1 is stored and range 2
  // never opens.
  for (std::uint32_t attempt : {2u, 3u, 4u}) {
    setup.faults.push_back({sim::ReplyFault::NoReply, sim::CommandSelector::nthWithCode(link::OpenRange, attempt)});
  }
  WriteRun write(setup);
  write.deviceTable(2, 1, {{256, 40}, {512, 40}});
  const std::uint8_t second = write.rig.boot().settings.bytes[512];
  // The LinkError leaves the job instead of turning into an outcome.
  EXPECT_THROW(write.run(settingsData(2, 1, {{256, 40}, {512, 40}}), kVersion), link::LinkError);
  EXPECT_EQ(write.rig.boot().settings.bytes[256], settingsData(0, 0, {})[256 - 32]) << "range 1 stored";
  EXPECT_EQ(write.rig.boot().settings.bytes[512], second) << "range 2 not";
  // Guards the check above: the device's old byte differs from the file's, so an unchanged byte
  // proves range 2 was not written.
  ASSERT_NE(second, settingsData(0, 0, {})[512 - 32]);
  EXPECT_FALSE(write.rig.portOpen());
  EXPECT_TRUE(write.rig.host.informations.empty());
}

// A cable pulled mid-write ends the job at once: the box says what the
// device holds of the file by then (nothing, some ranges, all of them but
// unchecked) and to run step 3 again; the file is never touched.
TEST(WriteSettingsUnplugged, EndsAtOnceSayingWhatTheDeviceHolds) {
  const std::vector<Range> ranges{{256, 40}, {512, 40}, {768, 40}};
  // Identify and three table blocks; then OpenRange, two pieces and
  // StoreBuffer for each range; then the read-back's ReadBlocks.
  struct Case {
    const char* name;
    std::size_t requests;
    std::string done;
  };
  // Request counts: 2 is Identify plus one table block; 4 + 4 + 1 adds range 1's four commands and
  // range 2's OpenRange; 4 + 12 + 1 adds all three ranges and the first read-back block.
  for (const auto& c :
       {Case{"reading the table", 2, "Запись настроек не начата: МК не изменён. Файл настроек цел."},
        Case{"in range 2", 4 + 4 + 1,
             "Записано диапазонов настроек: 1 из 3; в МК настройки могут быть записаны частично. "
             "Файл настроек цел."},
        Case{"checking", 4 + 4 * 3 + 1,
             "Все диапазоны настроек записаны (3 из 3), но проверка не закончена. Файл настроек цел."}}) {
    WriteRun write;
    write.deviceTable(3, 1, ranges);
    const Bytes file = ComposeSettingsFile(kVersion, settingsData(3, 1, ranges));
    const auto path = write.folder / "saved.pset";
    testing::WriteFileBytes(path, file);
    write.rig.unplugAfter(c.requests);
    // This overload takes the file already loaded, along with the verify option, so no file is
    // chosen here.
    EXPECT_EQ(RunWriteSettingsJob(write.rig.environment(), LoadSettingsFile(path), {.verify = true}),
              JobOutcome::Failed)
        << c.name;
    EXPECT_EQ(write.rig.host.errors,
              std::vector<std::string>{"Адаптер COM1 отключён: связь с устройством потеряна.\n" + c.done +
                                       "\nПодключите адаптер снова и выполните шаг 3 заново."})
        << c.name;
    // Exactly one command goes out beyond the counted ones, the one that meets the unplugged line,
    // and nothing after it.
    EXPECT_EQ(write.rig.link.line.writes.size(), c.requests + 1) << c.name;
    EXPECT_EQ(testing::ReadFileBytes(path), file) << c.name;
    EXPECT_FALSE(write.rig.portOpen()) << c.name;
  }
}

}  // namespace
}  // namespace vortaboot::operations
