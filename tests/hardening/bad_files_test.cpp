// Firmware images and settings files of every awkward size and content,
// given to vortaboot-cli with a simulated device on the line: each gets a
// clear message, nothing crashes, and the device holds nothing the file could
// not justify.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <functional>

#include "operations/settings_file.h"
#include "sim/default_settings.h"
#include "sim/firmware_rom.h"
#include "sim_bench.h"

namespace vortaboot::testing {
namespace {

using namespace std::chrono_literals;
using Space = sim::SettingsSpace;
namespace fs = std::filesystem;

// Firmware and SettingsFile default to this version, and the cases built with 0x0105 or 0x4100 are
// refused for the mismatch.
constexpr std::uint16_t kDeviceVersion = 0x0104;
// XORed into the carried bytes of each range, so the file's data differs from the device's and any
// range that was written shows in deviceSettings.
constexpr std::uint8_t kFileMark = 0xA5;

enum class Kind { Firmware, Settings };
// The expected settings after the run: untouched, with the file's ranges copied as Carried
// computes, or with bytes 16..19 set to 00 55 FF AA.
enum class Device { Unchanged, RangesCarried, BlockZeroMarked };

// A range-table entry, each field stored as two little-endian bytes.
struct Entry {
  std::uint16_t offset;
  std::uint16_t length;
};

// Entry i occupies bytes 4i..4i+3, and byte 0 holds the entry count, so entries start at 1. For
// example, {4000, 96} at i = 6 writes A0 0F 60 00 into bytes 24..27.
void PutEntry(std::span<std::uint8_t> table, unsigned i, Entry entry) {
  table[4 * i] = entry.offset & 0xFF;
  table[4 * i + 1] = entry.offset >> 8;
  table[4 * i + 2] = entry.length & 0xFF;
  table[4 * i + 3] = entry.length >> 8;
}

// `count` entries of 20 bytes each, 32 bytes apart from offset 1056 on.
void PutSmallRanges(std::span<std::uint8_t> table, unsigned count) {
  // The count byte is written as given, even 24 or 255, but at most 23 entries are filled. The
  // 96-byte table that Carried reads (offsets 32..127) holds the count word plus 23 entries of 4
  // bytes.
  table[0] = static_cast<std::uint8_t>(count);
  for (unsigned i = 1; i <= std::min(count, 23u); ++i)
    PutEntry(table, i, {static_cast<std::uint16_t>(1024 + 32 * i), 20});
}

// The device's own settings data, each range's carried bytes changed, with
// `edit` applied, as a settings file of `version`.
Bytes SettingsFile(const std::function<void(Bytes&)>& edit = {}, std::uint16_t version = kDeviceVersion) {
  // The file's data is the device's 4096 bytes without the first 32, so data index p is device
  // offset p + 32; hence range.offset - 32 below. The condition p + 4 < length leaves each range's
  // last 4 bytes unmarked, matching the length - 4 bytes that Carried copies.
  const auto device = sim::defaultSettings().bytes;
  Bytes data(device.begin() + 32, device.end());
  for (const auto& range : sim::defaultRanges()) {
    for (std::size_t p = 0; p + 4 < range.length; ++p) data[range.offset - 32 + p] ^= kFileMark;
  }
  // The edit runs on the raw data before composing, so a case can break the table or the count
  // byte exactly as it needs.
  if (edit) edit(data);
  return operations::ComposeSettingsFile(version, data);
}

// Range 6 moved to the last 96 bytes of the settings space, its bytes marked.
void RangeToTheSpaceEnd(Bytes& data) {
  // Offset 4000 with length 96 ends at 4096, the end of the settings space. In the data the marked
  // bytes start at 3968 and reach the last byte, 4063.
  PutEntry(data, 6, {4000, 96});
  std::fill_n(data.begin() + (4000 - 32), 96, 0x77);
}

Bytes Firmware(std::uint32_t pages, std::uint8_t type = 0x2A, std::uint16_t version = kDeviceVersion) {
  // Firmware(0) is the 7-byte trailer alone and Firmware(1) is 2055 bytes, as the case messages
  // and the partial-page test rely on.
  return sim::makeFirmwareImage(pages, {type, version}, 0x08004000);
}

// The size must not exceed bytes.size().
Bytes Prefix(const Bytes& bytes, std::size_t size) { return Bytes(bytes.begin(), bytes.begin() + size); }

// A status of 2 means the file was refused before the device was asked anything; the test then
// also requires an empty simulator log. 'says' is matched as a line of output for 0, a line of
// errors for 1, and a substring of errors for 2.
struct BadFile {
  const char* name;
  Kind kind;
  std::function<Bytes()> file;
  int exitStatus;
  std::string says;  // a line of standard error, part of one for exit status 2
  Device device = Device::Unchanged;
  // deviceSetup edits the simulator's starting settings, and simOptions are passed to the
  // simulator at start.
  std::function<void(Space&)> deviceSetup = {};
  std::vector<std::string> simOptions = {};
};

// Makes GoogleTest print a failing case by its name instead of by its lambdas.
void PrintTo(const BadFile& c, std::ostream* out) { *out << c.name; }

const char* const kTooShortImage = "Файл прошивки слишком короткий";
const char* const kNoWholePage = "байт, в нём нет ни одной целой страницы (2048 байт).";
const char* const kTooManyEntries255 = "Слишком много записей в таблице диапазонов: 255, а допустимо не больше 23.";
const char* const kNoVersionWord = "Файл настроек повреждён: в нём меньше двух байт.";
const char* const kNoTableHead = "Файл настроек повреждён: в нём нет заголовка таблицы диапазонов.";
const char* const kTypeMismatch = "Тип МК не совпадает с версией ПО.";

std::vector<BadFile> Cases() {
  const Kind F = Kind::Firmware, S = Kind::Settings;
  return {
      {"EmptyImage", F, [] { return Bytes{}; }, 2, kTooShortImage},
      {"OneByteImage", F, [] { return Bytes{0x2A}; }, 2, kTooShortImage},
      {"SixByteImage", F, [] { return Prefix(Firmware(0), 6); }, 2, kTooShortImage},
      {"SevenByteImageForThisDevice", F, [] { return Firmware(0); }, 2, kNoWholePage},
      {"SevenByteImageForAnotherType", F, [] { return Firmware(0, 0x2B); }, 2, kNoWholePage},
      {"OneByteShortOfAPage", F, [] { return Prefix(Firmware(1), 2047); }, 2, kNoWholePage},
      {"TruncatedImage", F, [] { return Prefix(Firmware(2), 3000); }, 1, kTypeMismatch},
      {"ForeignFile", F, [] { return Bytes(4096, '#'); }, 1, kTypeMismatch},
      {"RefusedVersion",
       F,
       [] { return Firmware(1, 0x2A, 0x4100); },
       1,
       "Программа не предназначена для данного устойства.",
       Device::Unchanged,
       {},
       {"--device-version", "0x4100"}},

      {"EmptySettings", S, [] { return Bytes{}; }, 2, kNoVersionWord},
      {"OneByteSettings", S, [] { return Bytes{0x04}; }, 2, kNoVersionWord},
      {"VersionWordOnly", S,
       [] {
         // The version word alone, with no range-table head after it.
         return Bytes{0x04, 0x01};
       },
       2, kNoTableHead},
      {"HalfATableHead", S, [] { return Prefix(SettingsFile(), 5); }, 2, kNoTableHead},
      {"AnotherDeviceVersion", S, [] { return SettingsFile({}, 0x0105); }, 1,
       "Версия настроек не совпадает с версией устройства!"},
      {"AnotherTableVersion", S, [] { return SettingsFile([](Bytes& d) { d[1] = 2; }); }, 1,
       "Версия настроек не совпадает с версией прошивки!"},
      {"CutTo100Bytes", S, [] { return Prefix(SettingsFile(), 100); }, 2,
       "Файл настроек повреждён: запись 2 выходит за пределы файла."},
      {"CutInsideTheTable", S, [] { return Prefix(SettingsFile(), 2 + 4 * 3 + 2); }, 2,
       "Файл настроек повреждён: таблица диапазонов обрывается на записи 3."},
      {"TruncatedSettings", S, [] { return Prefix(SettingsFile(), 200); }, 2,
       "Файл настроек повреждён: запись 3 выходит за пределы файла."},
      {"RangeBeyondTheFile", S, [] { return SettingsFile([](Bytes& d) {
                                       // Entry 6 at 4000 with length 200 ends at 4200, past the
                                       // 4096-byte space and past the file.
                                       PutEntry(d, 6, {4000, 200});
                                     }); }, 2,
       "Файл настроек повреждён: запись 6 выходит за пределы файла."},
      {"RangeBeforeTheSettings", S, [] { return SettingsFile([](Bytes& d) {
                                           // Offset 16 lies inside the first 32 bytes, before the
                                           // settings area.
                                           PutEntry(d, 3, {16, 20});
                                         }); }, 2,
       "Файл настроек повреждён: запись 3 начинается раньше области настроек."},
      {"FileRangeShorterThan4", S, [] { return SettingsFile([](Bytes& d) {
                                          // Length 3 is below the 4-byte minimum that the message
                                          // names.
                                          PutEntry(d, 5, {576, 3});
                                        }); }, 2,
       "Файл настроек повреждён: запись 5 короче 4 байт."},
      {"RangeToTheSpaceEnd", S, [] { return SettingsFile(RangeToTheSpaceEnd); }, 0, "Настройки записаны в МК",
       Device::RangesCarried,
       [](Space& s) {
         // The device's table gets the same move, so both tables place range 6 at 4000. Carried
         // then copies 92 bytes into device offsets 4000..4091.
         PutEntry(std::span(s.bytes).subspan(32), 6, {4000, 96});
       }},
      {"DeviceRangeShorterThan4", S, [] { return SettingsFile(); }, 1,
       "Таблица диапазонов устройства повреждена: запись 2 короче 4 байт.", Device::Unchanged,
       [](Space& s) {
         // The file is intact; the fault is a length of 0 in the device's own table, found only
         // after the device was read, hence status 1 and an unchanged device.
         PutEntry(std::span(s.bytes).subspan(32), 2, {160, 0});
       }},
      {"EntryCountZero", S, [] { return SettingsFile([](Bytes& d) { d[0] = 0; }); }, 0, "Настройки записаны в МК"},
      {"EntryCount23", S, [] { return SettingsFile([](Bytes& d) { PutSmallRanges(d, 23); }); }, 0,
       "Настройки записаны в МК", Device::RangesCarried,
       [](Space& s) { PutSmallRanges(std::span(s.bytes).subspan(32), 23); }},
      {"FileTableLongerThanTheDevices", S, [] { return SettingsFile([](Bytes& d) { PutSmallRanges(d, 23); }); }, 0,
       "Настройки записаны в МК", Device::RangesCarried},
      {"EntryCount24", S, [] { return SettingsFile([](Bytes& d) { PutSmallRanges(d, 24); }); }, 2,
       "Слишком много записей в таблице диапазонов: 24, а допустимо не больше 23.", Device::Unchanged,
       [](Space& s) { PutSmallRanges(std::span(s.bytes).subspan(32), 24); }},
      {"EntryCount255AgainstSix", S, [] { return SettingsFile([](Bytes& d) { d[0] = 255; }); }, 2, kTooManyEntries255},
      {"EntryCount255OnBothSides", S, [] { return SettingsFile([](Bytes& d) { PutSmallRanges(d, 255); }); }, 2,
       kTooManyEntries255, Device::Unchanged, [](Space& s) { PutSmallRanges(std::span(s.bytes).subspan(32), 255); }},
      {"OverlappingFileRanges", S, [] { return SettingsFile([](Bytes& d) {
                                          // Entry 4 at 192 with 260 bytes spans later ranges.
                                          // Carried copies in entry order, so the expected bytes
                                          // assume later entries overwrite the overlap.
                                          PutEntry(d, 4, {192, 260});
                                        }); }, 0,
       "Настройки записаны в МК", Device::RangesCarried},
      {"SettingsFileAsImage", F, [] { return SettingsFile(); }, 2, "по содержимому — файл настроек"},
      {"SettingsWithARangeToTheSpaceEndAsImage", F, [] { return SettingsFile(RangeToTheSpaceEnd); }, 2,
       "по содержимому — файл настроек"},
      {"ImageAsSettings", S, [] { return Firmware(2); }, 2, "по содержимому — файл прошивки"},
      {"WholePagesAsSettings", S, [] { return Bytes(8192, 0x3C); }, 2, "по содержимому — файл прошивки"},
      {"OversizedSettings", S,
       [] {
         // Trailing bytes up to 64 KiB are accepted; only the ranges named by both tables reach
         // the device.
         auto f = SettingsFile();
         f.resize(65536, 0x5A);
         return f;
       },
       0, "Настройки записаны в МК", Device::RangesCarried},
  };
}

// The simulator starts from these bytes, and the expected end state is derived from them.
Bytes InitialSettings(const BadFile& c) {
  Space space = sim::defaultSettings();
  if (c.deviceSetup) c.deviceSetup(space);
  return Bytes(space.bytes.begin(), space.bytes.end());
}

// The device's settings after the file's ranges, as far as both tables
// name them, went from the start of the file's range to the start of the device's.
Bytes Carried(Bytes device, const Bytes& file) {
  // Only the first min(file count, device count) entries are carried, for example 6 when the file
  // names 23 and the device 6.
  const Bytes settingsData = operations::TakeSettingsFileApart(file).settingsData;
  const unsigned count = std::min(settingsData[0], device[32]);
  const auto word = [](const Bytes& b, std::size_t at) { return static_cast<unsigned>(b[at] | b[at + 1] << 8); };
  // The device's table is copied before any range is carried, so a range landing on bytes 32..127
  // cannot alter entries read later.
  const Bytes table(device.begin() + 32, device.begin() + 128);
  for (unsigned i = 1; i <= count; ++i) {
    const unsigned from = word(settingsData, 4 * i) - 32, to = word(table, 4 * i);
    // Each entry moves the shorter of the two lengths minus 4. For RangeToTheSpaceEnd, range 6
    // copies 92 bytes from data index 3968 to device offset 4000, and the size check keeps every
    // write below 4096.
    const unsigned n = std::min(word(settingsData, 4 * i + 2), word(table, 4 * i + 2)) - 4;
    for (unsigned p = 0; p < n && to + p < device.size(); ++p) device[to + p] = settingsData[from + p];
  }
  return device;
}

class BadFiles : public ::testing::TestWithParam<BadFile> {
 protected:
  // Each parameterised case gets its own bench and simulator.
  SimBench bench;
};

TEST_P(BadFiles, AreRefusedClearlyAndLeaveTheDeviceAsTheFileJustifies) {
  const BadFile& c = GetParam();
  const Bytes initial = InitialSettings(c);
  bench.writeFile("settings.bin", initial);
  bench.startSim(c.simOptions);
  const Bytes file = c.file();
  // The extension follows the job, so the content-based cases ("по содержимому") test the content
  // and not the name.
  const auto path = bench.writeFile(c.kind == Kind::Firmware ? "bad.rom" : "bad.pset", file);
  const CliRun run =
      bench.cli({c.kind == Kind::Firmware ? "load-firmware" : "write-settings", path.string(), "--wait", "10"});

  // An empty status means the run did not end.
  ASSERT_TRUE(run.status) << run.errors;
  EXPECT_EQ(*run.status, c.exitStatus) << run.errors;
  if (c.exitStatus == 0) {
    EXPECT_TRUE(run.saysOnOutput(c.says)) << run.output;
  } else if (c.exitStatus == 2) {
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
  } else {
    EXPECT_TRUE(run.saysOnErrors(c.says)) << run.errors;
  }
  EXPECT_LT(run.took, 10s);
  bench.stopSim();
  // Status 2 promises a refusal before the port was used, so the simulator must have logged no
  // command.
  if (c.exitStatus == 2) {
    EXPECT_TRUE(bench.simLog().empty()) << "the device was asked something";
  }

  EXPECT_TRUE(bench.devicePages().empty()) << "no file here holds a whole page for this device";
  Bytes expected = initial;
  // The comparison covers all 4096 bytes, so a stray write anywhere fails the case.
  if (c.device == Device::RangesCarried) expected = Carried(initial, file);
  if (c.device == Device::BlockZeroMarked) std::copy_n(Bytes{0x00, 0x55, 0xFF, 0xAA}.begin(), 4, expected.begin() + 16);
  EXPECT_TRUE(bench.deviceSettings() == expected);
}

INSTANTIATE_TEST_SUITE_P(Files, BadFiles, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// NotAsked skips the info run, RefusesSaying expects info to give the same reason, and Refuses
// expects only status 2 and empty output.
enum class Info { NotAsked, RefusesSaying, Refuses };

struct Unusable {
  std::vector<std::string> arguments;
  std::string says;                 // part of standard error
  Info info = Info::RefusesSaying;  // `info` on the same file; it judges a file by its own name
};

// Files that are no files, files of the other kind, and folders that
// cannot take a file: each is refused at once, with its reason, before the
// port is opened, and `info` refuses the same files without printing a line.
TEST(UnusableFiles, AreRefusedAtOnceWithTheirReasonBeforeThePortOpens) {
  SimBench bench;
  // The simulator log lets the end of the test prove that no case reached the device.
  bench.startSim({"--log", bench.path("sim.log").string()});
  const fs::path pipe = bench.path("pipe.rom");
  // A reader that opened this FIFO would wait for a writer; each run must still be refused within
  // 2 s.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_directory(bench.path("folder.pset"));
  // A device that never runs dry, of the test's own: where it cannot be
  // made, its cases are left out.
  const fs::path zero = bench.path("zero");
  // mknod fails where the test may not make device nodes, and haveZero then leaves out the two
  // cases that use the node.
  const bool haveZero = ::mknod(zero.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
  // The link is made even when the node could not be, but it is used only when haveZero is true.
  fs::create_symlink(zero, bench.path("zero.pset"));
  const fs::path settings = bench.writeFile("saved.pset", SettingsFile());
  const fs::path image = bench.writeFile("new.rom", Firmware(1));
  const fs::path trailerOnly = bench.writeFile("empty.rom", Firmware(0));
  // Cut to 100 bytes, the file ends inside entry 2, as in the CutTo100Bytes case.
  const fs::path cut = bench.writeFile("cut.pset", Prefix(SettingsFile(), 100));
  const std::string notAFile = ": это не обычный файл (устройство, канал или сокет).";
  const std::string noPage =
      "Файл прошивки слишком короткий: длина 7 байт, в нём нет ни одной целой страницы (2048 байт).";
  const std::string cutShort = "Файл настроек повреждён: запись 2 выходит за пределы файла.";
  // The last four cases are NotAsked, because info would accept those files for what they are, or
  // because arguments[1] is "--dir" and not a file.
  std::vector<Unusable> cases = {
      {{"load-firmware", pipe.string()}, pipe.string() + notAFile},
      {{"write-settings", bench.path("folder.pset").string()}, ": это папка, а не файл."},
      {{"write-settings", bench.path("missing.pset").string()}, ": файл или папка не найдены."},
      {{"load-firmware", trailerOnly.string()}, noPage},
      {{"upgrade", trailerOnly.string(), "--dir", bench.outFolder().string()}, noPage},
      {{"write-settings", cut.string()}, cutShort},
      {{"load-firmware", settings.string()}, "— файл настроек (.pset), а нужен файл прошивки (.rom).", Info::NotAsked},
      {{"write-settings", image.string()}, "— файл прошивки (.rom), а нужен файл настроек (.pset).", Info::NotAsked},
      {{"read-settings", "--dir", bench.path("missing").string()},
       "Нельзя сохранить файл настроек в папку " + bench.path("missing").string() + ": файл или папка не найдены.",
       Info::NotAsked},
      {{"read-settings", "--dir", settings.string()}, ": это не папка.", Info::NotAsked},
  };
  if (haveZero) {
    cases.push_back({{"load-firmware", zero.string()}, zero.string() + notAFile, Info::Refuses});
    cases.push_back(
        {{"write-settings", bench.path("zero.pset").string()}, bench.path("zero.pset").string() + notAFile});
  }
  for (const auto& c : cases) {
    // The 5 s bound keeps a blocked run from hanging the test, and the 2 s check below requires an
    // immediate refusal.
    const CliRun run = bench.cli(c.arguments, 5s);
    ASSERT_TRUE(run.status) << c.says << ": still running";
    EXPECT_EQ(*run.status, 2) << run.errors;
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
    EXPECT_LT(run.took, 2s) << c.says;
    if (c.info == Info::NotAsked) continue;
    // arguments[1] is the file path in every case that asks info.
    const CliRun info = bench.cli({"info", c.arguments[1]}, 5s);
    ASSERT_TRUE(info.status) << c.says << ": info still running";
    EXPECT_EQ(*info.status, 2) << c.says;
    EXPECT_EQ(info.output, "") << c.says;
    if (c.info == Info::RefusesSaying) {
      EXPECT_NE(info.errors.find(c.says), std::string::npos) << info.errors;
    }
  }
  bench.stopSim();
  // Across every case, nothing reached the device and no settings file was written.
  EXPECT_TRUE(bench.simLog().empty()) << "the device was asked something";
  EXPECT_TRUE(bench.outputFiles().empty());
}

// The pages are loaded as the format says, and the user learns before the
// device is polled that the bytes after them will not be.
TEST(UnusableFiles, ImageWithAPartialPageIsLoadedWithAWarningFirst) {
  SimBench bench;
  bench.startSim();
  Bytes image = Firmware(1);
  // Inserting 100 bytes before the 7-byte trailer gives 2155 bytes: one page of 2048 plus the 107
  // bytes that the warning names.
  image.insert(image.end() - 7, 100, 0xEE);
  const fs::path file = bench.writeFile("partial.rom", image);
  const std::string warning =
      "Внимание: размер файла " + file.string() +
      " (2155 байт) не кратен 2048: последние 107 байт после 1 целых страниц в МК загружены не будут.";
  // info gives the same warning on standard output and exits with 0.
  const CliRun info = bench.cli({"info", file.string()});
  EXPECT_EQ(info.status, 0);
  EXPECT_TRUE(info.saysOnOutput(warning)) << info.output;

  const CliRun run = bench.cli({"load-firmware", file.string(), "--wait", "10"});
  ASSERT_EQ(run.status, 0) << run.errors;
  const auto warned = run.errors.find(warning);
  ASSERT_NE(warned, std::string::npos) << run.errors;
  // The warning must come before the power-cycle prompt, that is, before the device is polled.
  EXPECT_LT(warned, run.errors.find("Переподключите питание МК")) << run.errors;
  bench.stopSim();
  const auto pages = bench.devicePages();
  ASSERT_EQ(pages.size(), 1u);
  // Only the whole page is programmed, and it equals the image's first 2048 bytes.
  EXPECT_TRUE(std::equal(pages[0].bytes.begin(), pages[0].bytes.end(), image.begin()));
}

}  // namespace
}  // namespace vortaboot::testing
