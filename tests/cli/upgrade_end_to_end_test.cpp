// upgrade, --verify, --json, the journal and several ports at once:
// vortaboot-cli against simulated devices over pseudo-terminals.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <sstream>

#include "child_process.h"
#include "simulator_process.h"
#include "operations/sha256.h"
#include "sim/default_settings.h"
#include "temp_folder.h"

namespace vortaboot::cli {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::Finished;
using testing::RunToEnd;
using testing::SimulatorProcess;
using Bytes = std::vector<std::uint8_t>;

// These are the paths of the simulator and of the command under test, set when the tests are
// built.
const std::string kSim = VORTABOOT_SIM_PATH;
const std::string kCli = VORTABOOT_CLI_PATH;

// A device whose carried settings differ from the defaults: every byte a
// write carries (a range but its last 4 bytes) is 0xC0 + its range number.
Bytes ownSettings() {
  // The ranges are filled from their offsets with 0xC1 for the first, 0xC2 for the second and so
  // on. Range 3 therefore holds 0xC3, the value the failed check below reports as written.
  auto space = sim::defaultSettings();
  const auto& ranges = sim::defaultRanges();
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    std::fill_n(space.bytes.begin() + ranges[i].offset, ranges[i].length - 4, static_cast<std::uint8_t>(0xC1 + i));
  }
  return {space.bytes.begin(), space.bytes.end()};
}

// When the file cannot be read the result is empty, so a comparison fails instead of the test
// throwing.
Bytes fileBytes(const std::filesystem::path& file) { return testing::ReadFileBytes(file).value_or(Bytes{}); }

// "2026-12-11T17:30:05+03:00": digits where the pattern has 'd'.
bool IsIso8601WithOffset(const std::string& text) {
  // The length must match exactly, so a trailing 'Z', fractional seconds or a missing offset all
  // fail; the sign position also accepts '-' for offsets west of UTC.
  const std::string pattern = "dddd-dd-ddTdd:dd:dd+dd:dd";
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool fits = pattern[i] == 'd'   ? text[i] >= '0' && text[i] <= '9'
                      : pattern[i] == '+' ? text[i] == '+' || text[i] == '-'
                                          : text[i] == pattern[i];
    if (!fits) return false;
  }
  return true;
}

// Each test gets its own folder. 'ports' is given to both programs through VORTABOOT_PORTS, and
// 'state' through XDG_STATE_HOME so that the journal is written inside it. 'out' receives the
// saved settings.
struct Devices : ::testing::Test {
  Devices() {
    for (const char* sub : {"ports", "out", "state"}) std::filesystem::create_directory(folder / sub);
  }
  ~Devices() override {
    // sims is indexed by COM number, so index 0 is never used; stopSim skips empty entries,
    // including the gaps such as 3 and 4 when only 2 and 5 run.
    for (int com = 1; com < static_cast<int>(sims.size()); ++com) stopSim(com);
  }

  std::map<std::string, std::string> environment() const {
    return {{"VORTABOOT_PORTS", (folder / "ports").string()}, {"XDG_STATE_HOME", (folder / "state").string()}};
  }
  std::filesystem::path settingsOf(int com) const { return folder / ("settings" + std::to_string(com) + ".bin"); }
  std::filesystem::path journal() const { return folder / "state" / "vortaboot" / "journal.jsonl"; }

  // The device on COM`com`, holding its own settings, which new firmware
  // resets; returns the pseudo-terminal it answers on.
  std::string startSim(int com, std::vector<std::string> options = {}) {
    // The settings file is rewritten on every start, so each device begins with its own settings
    // and not with what an earlier run left.
    testing::WriteFileBytes(settingsOf(com), ownSettings());
    options.insert(options.end(),
                   {"--com", std::to_string(com), "--reset-after-load", "--settings", settingsOf(com).string()});
    // Growing the vector to com + 1 makes sims[com] valid for any number.
    if (sims.size() <= static_cast<std::size_t>(com)) sims.resize(com + 1);
    sims[com] = std::make_unique<SimulatorProcess>(kSim, options, environment());
    // A simulator that never becomes ready records a failure and returns an empty terminal, and
    // the test then fails at its own checks.
    if (!sims[com]->ready()) {
      ADD_FAILURE() << sims[com]->errors();
      return "";
    }
    return sims[com]->ready()->terminal;
  }
  void stopSim(int com) {
    if (!sims[com]) return;
    EXPECT_EQ(sims[com]->stop(), 0) << sims[com]->errors();
    sims[com].reset();
  }
  // Each run of the command gets 60 seconds.
  Finished cli(const std::vector<std::string>& arguments) { return RunToEnd(kCli, arguments, environment(), 60s); }
  // A command line as a user would type it, vortaboot-cli found on the PATH.
  Finished shell(const std::string& command) {
    auto variables = environment();
    // The folder of the built binary goes first on PATH, so the name vortaboot-cli in the advice
    // runs that binary. /bin/sh applies the advice's quoting just as it would for a typed line.
    variables["PATH"] = std::filesystem::path(kCli).parent_path().string() + ":" + ::getenv("PATH");
    return RunToEnd("/bin/sh", {"-c", command}, variables, 60s);
  }
  // True when `text` is one whole line of the command's standard error.
  static bool saysOnErrors(const Finished& run, const std::string& text) {
    // Matching whole lines keeps a message from counting when it is only part of a longer line.
    std::istringstream lines(run.errors);
    for (std::string line; std::getline(lines, line);) {
      if (line == text) return true;
    }
    return false;
  }
  std::string makeRom(int pages) {
    // The image always goes to the same path, so a second call in one test would replace the
    // first.
    const auto rom = (folder / "image.rom").string();
    EXPECT_EQ(RunToEnd(kSim, {"--make-rom", rom, "--pages", std::to_string(pages)}).status, 0);
    return rom;
  }
  std::vector<std::filesystem::path> savedFiles() const {
    std::vector<std::filesystem::path> files;
    // The walk is recursive because runs on several ports put each file in a folder of its own.
    // Sorting puts settings-COM1 to settings-COM4 in order, so index com - 1 belongs to COM com.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "out")) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
  }
  std::vector<nlohmann::json> journalRecords() const {
    std::vector<nlohmann::json> records;
    std::istringstream lines(testing::ReadFileText(journal()));
    // The journal holds one JSON object per line; a line that is not JSON makes parse throw.
    for (std::string line; std::getline(lines, line);) records.push_back(nlohmann::json::parse(line));
    return records;
  }
  // The device's settings past block 0, where the firmware's marker lies.
  Bytes settingsPastBlockZero(int com) const {
    const Bytes all = fileBytes(settingsOf(com));
    // The first 32 bytes are block 0; a file of 32 bytes or fewer gives nothing to compare.
    return all.size() > 32 ? Bytes(all.begin() + 32, all.end()) : Bytes{};
  }

  testing::TempFolder folder;
  std::vector<std::unique_ptr<SimulatorProcess>> sims;
};

// The image has three pages, so the load step counts 3 pages, while the read counts 127 blocks and
// the write 6 ranges. Standard output carries only the closing sentence, and the steps go to
// standard error.
TEST_F(Devices, UpgradeLeavesTheDeviceWithItsOwnSettingsAndJournalsEachStep) {
  const auto rom = makeRom(3);
  startSim(1);
  const auto upgrade = cli({"upgrade", rom, "--dir", (folder / "out").string(), "--wait", "20"});
  ASSERT_EQ(upgrade.status, 0) << upgrade.errors;
  stopSim(1);

  const auto saved = savedFiles();
  ASSERT_EQ(saved.size(), 1u) << "the .pset is kept";
  EXPECT_EQ(upgrade.output, "Обновление окончено: прошивка " + rom + " загружена, настройки из " + saved[0].string() +
                                " записаны обратно и проверены.\n");
  for (const char* step :
       {"Шаг 1 из 3", "Шаг 2 из 3", "Шаг 3 из 3", "МК: тип 0x2A, версия 0x0104", "Проверка записанных настроек..."}) {
    EXPECT_NE(upgrade.errors.find(step), std::string::npos) << step;
  }
  const Bytes own = ownSettings();
  // The simulator resets its settings after a load, so finding the device's own settings past
  // block 0 here shows that step 3 wrote them back.
  EXPECT_EQ(settingsPastBlockZero(1), Bytes(own.begin() + 32, own.end()));

  const auto records = journalRecords();
  ASSERT_EQ(records.size(), 3u);
  struct Expected {
    const char* job;
    std::string file;
    const char* unit;
    int total;
  };
  const Expected expected[] = {{"read-settings", saved[0].string(), "block", 127},
                               {"load-firmware", rom, "page", 3},
                               {"write-settings", saved[0].string(), "range", 6}};
  // Each record names its file with a hash and size that match the file on disk, and done equals
  // total, so every step ran to its end.
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& record = records[i];
    EXPECT_EQ(record["job"], expected[i].job);
    EXPECT_EQ(record["file"]["name"], expected[i].file);
    EXPECT_EQ(record["file"]["sha256"], operations::Sha256Hex(fileBytes(expected[i].file)));
    EXPECT_EQ(record["file"]["size"], fileBytes(expected[i].file).size());
    EXPECT_EQ(record["progress"]["unit"], expected[i].unit);
    EXPECT_EQ(record["progress"]["done"], expected[i].total);
    EXPECT_EQ(record["progress"]["total"], expected[i].total);
    EXPECT_EQ(record["device"]["type"], 0x2A);
    EXPECT_EQ(record["device"]["version"], 0x0104);
    EXPECT_EQ(record["port"]["com"], 1);
    EXPECT_EQ(record["outcome"], "completed");
    EXPECT_EQ(record["exit_status"], 0);
    EXPECT_TRUE(IsIso8601WithOffset(record["time"].get<std::string>())) << record["time"];
  }
}

TEST_F(Devices, NewFirmwareAloneResetsTheSimulatedSettings) {
  // What makes the upgrade test above mean something: without step 3 the
  // device would not hold its own settings.
  const auto rom = makeRom(1);
  startSim(1);
  ASSERT_EQ(cli({"load-firmware", rom, "--wait", "20"}).status, 0);
  stopSim(1);
  const auto defaults = sim::defaultSettings().bytes;
  // Everything past block 0 equals the defaults once firmware is loaded.
  EXPECT_EQ(settingsPastBlockZero(1), Bytes(defaults.begin() + 32, defaults.end()));
}

TEST_F(Devices, AByteStoredWronglyFailsStepThreeWhichTheNamedCommandThenFinishes) {
  const auto rom = makeRom(1);
  // StoreBuffer 1 marks block 0 at the end of step 2; 2 to 7 store the six
  // ranges, the 4th the third range at 0xC0. A line without echo, so the
  // advised command must name it.
  startSim(1, {"--fault", "corrupt@code=7:4", "--no-echo"});
  // A folder name with a space makes the advice quote the saved file's path.
  const auto out = folder / "out" / "saved here";
  std::filesystem::create_directory(out);
  const auto upgrade =
      cli({"upgrade", rom, "--dir", out.string(), "--wait", "20", "--port", "COM1", "--line=rs485-no-echo"});
  // A failed upgrade leaves standard output empty.
  EXPECT_EQ(upgrade.status, 1) << upgrade.errors;
  EXPECT_EQ(upgrade.output, "");
  const auto saved = savedFiles();
  ASSERT_EQ(saved.size(), 1u);
  // The value written to range 3, 0xC3, is the one ownSettings gives the third range.
  EXPECT_NE(upgrade.errors.find("Проверка записи не прошла: диапазон 3 (смещение 0x00C0), байт 0 (смещение 0x00C0): "
                                "записано 0xC3, прочитано 0x3C."),
            std::string::npos)
      << upgrade.errors;
  // The port named as COM1 is advised as "--port 1", the line is repeated because it has no echo,
  // and the path is single-quoted for its space.
  const std::string finish =
      "vortaboot-cli write-settings '" + saved[0].string() + "' --port 1 --line rs485-no-echo --verify";
  EXPECT_TRUE(saysOnErrors(upgrade,
                           "Шаг 3 из 3 (запись и проверка настроек) не выполнен. Сохранённые настройки целы, "
                           "они в файле " +
                               saved[0].string() + ". Чтобы закончить: " + finish))
      << upgrade.errors;

  // Run through the shell as printed, with only a wait added, the advised command exits 0 and
  // leaves the device with its own settings.
  const auto finished = shell(finish + " --wait 20");
  EXPECT_EQ(finished.status, 0) << finished.errors;
  stopSim(1);
  const Bytes own = ownSettings();
  EXPECT_EQ(settingsPastBlockZero(1), Bytes(own.begin() + 32, own.end()));
}

// The advice, typed into a shell as printed, loads the firmware and puts the
// saved settings back.
TEST_F(Devices, AFailedStepTwoIsFinishedByTheAdvisedCommands) {
  // The space in the image's name makes the advised load-firmware command quote it.
  const auto rom = folder / "new firmware.rom";
  std::filesystem::rename(makeRom(2), rom);
  std::vector<std::string> options{"--no-echo"};
  for (const char* attempt : {"1,0@code=20:1", "1,0@code=20:2", "1,0@code=20:3"}) {
    options.insert(options.end(), {"--program-status", attempt});  // the first page, three times
  }
  startSim(1, options);
  const auto upgrade =
      cli({"upgrade", rom.string(), "--dir", (folder / "out").string(), "--wait", "20", "--line", "rs485-no-echo"});
  EXPECT_EQ(upgrade.status, 1) << upgrade.errors;
  const auto saved = savedFiles();
  ASSERT_EQ(saved.size(), 1u);
  const std::string finish = "vortaboot-cli load-firmware '" + rom.string() + "' --line rs485-no-echo, затем " +
                             "vortaboot-cli write-settings " + saved[0].string() + " --line rs485-no-echo --verify";
  EXPECT_TRUE(saysOnErrors(upgrade,
                           "Шаг 2 из 3 (загрузка прошивки) не выполнен. Сохранённые настройки целы, они в "
                           "файле " +
                               saved[0].string() + ". Чтобы закончить: " + finish))
      << upgrade.errors;

  // The two commands are split at the joining words and run one after the other, the load first,
  // each with a wait added.
  const auto load = finish.substr(0, finish.find(", затем "));
  const auto write = finish.substr(finish.find(", затем ") + std::string(", затем ").size());
  for (const auto& command : {load, write}) {
    const auto run = shell(command + " --wait 20");
    EXPECT_EQ(run.status, 0) << command << "\n" << run.errors;
  }
  stopSim(1);
  const Bytes own = ownSettings();
  EXPECT_EQ(settingsPastBlockZero(1), Bytes(own.begin() + 32, own.end()));
}

// The first step learns what the device is: an image made for another one is
// refused before its settings are read, and nothing is left to finish.
TEST_F(Devices, AnImageForAnotherDeviceIsRefusedBeforeAnythingIsRead) {
  const auto rom = (folder / "other.rom").string();
  // This image is built for device version 0x0105, while the simulated device reports 0x0104.
  ASSERT_EQ(RunToEnd(kSim, {"--make-rom", rom, "--pages", "1", "--device-version", "0x0105"}).status, 0);
  startSim(1, {"--log", (folder / "sim.log").string()});
  const auto upgrade = cli({"upgrade", rom, "--dir", (folder / "out").string(), "--wait", "20"});
  // The mismatch ends the upgrade in step 1: step 2 is never announced, no settings file is kept,
  // and the journal holds one failed read with no block done.
  EXPECT_EQ(upgrade.status, 1) << upgrade.errors;
  EXPECT_TRUE(saysOnErrors(upgrade, "Тип МК не совпадает с версией ПО.")) << upgrade.errors;
  EXPECT_TRUE(
      saysOnErrors(upgrade, "Шаг 1 из 3 (сохранение настроек) не выполнен: прошивка " + rom +
                                " не подходит к этому МК. Ничего не считано и не изменено, заканчивать нечего."))
      << upgrade.errors;
  EXPECT_EQ(upgrade.errors.find("Шаг 2 из 3"), std::string::npos) << upgrade.errors;
  stopSim(1);
  EXPECT_TRUE(savedFiles().empty());
  const auto records = journalRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["job"], "read-settings");
  EXPECT_EQ(records[0]["outcome"], "failed");
  EXPECT_EQ(records[0]["progress"]["done"], 0) << "no block was read";
  // Requests as the device took them: length, address 0xF4, command code.
  std::istringstream log(testing::ReadFileText(folder / "sim.log"));
  std::vector<std::string> codes;
  // Each log line starts with seconds, direction, length, address and code, and getline then
  // discards the rest of the line; only received requests are counted.
  for (std::string seconds, direction, length, address, code;
       log >> seconds >> direction >> length >> address >> code;) {
    if (direction == "rx") codes.push_back(code);
    std::getline(log, seconds);
  }
  EXPECT_FALSE(codes.empty());
  // Every request the device received must carry the one code, so nothing beyond identification
  // reached it.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "01"), static_cast<long>(codes.size())) << "Identify alone";
}

TEST_F(Devices, WriteSettingsChecksOnlyWhenAsked) {
  // Without --verify the write exits 0 even though the simulator corrupts what it stores. The
  // checked write fails at range 1, offset 0x0040, and the journal records it with outcome failed
  // and status 1.
  startSim(1, {"--fault", "corrupt@code=7"});
  ASSERT_EQ(cli({"read-settings", "--dir", (folder / "out").string(), "--wait", "20"}).status, 0);
  const std::string pset = savedFiles().at(0).string();
  const auto unchecked = cli({"write-settings", pset, "--wait", "20"});
  EXPECT_EQ(unchecked.status, 0) << unchecked.errors;
  const auto checked = cli({"write-settings", pset, "--verify", "--wait", "20"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_NE(checked.errors.find("Проверка записи не прошла: диапазон 1 (смещение 0x0040)"), std::string::npos)
      << checked.errors;
  EXPECT_EQ(journalRecords().back()["outcome"], "failed");
  EXPECT_EQ(journalRecords().back()["exit_status"], 1);
}

TEST_F(Devices, JsonReplacesTheClosingMessageAndTheJournalCommandShowsTheJobs) {
  const auto rom = makeRom(2);
  const std::string device = startSim(1);
  // The port is given as the simulator's terminal path, and standard error shows it mapped to
  // COM1.
  const auto load = cli({"load-firmware", rom, "--json", "--wait", "20", "--port", device});
  ASSERT_EQ(load.status, 0) << load.errors;
  EXPECT_NE(load.errors.find("Порт: COM1 (" + device + ")"), std::string::npos) << load.errors;
  EXPECT_NE(load.errors.find("Загрузка окончена."), std::string::npos) << "the message stays on standard error";
  // With --json, standard output is one JSON object equal to the record just added to the journal,
  // while the closing message stays on standard error.
  ASSERT_TRUE(nlohmann::json::accept(load.output)) << load.output;
  const auto record = nlohmann::json::parse(load.output);
  EXPECT_TRUE(record.is_object());
  EXPECT_EQ(record, journalRecords().back()) << "the journal's record, printed";
  EXPECT_EQ(record["file"]["sha256"], operations::Sha256Hex(fileBytes(rom)));

  // -q silences standard error entirely but keeps the result on standard output.
  const auto quiet = cli({"read-settings", "-q", "--dir", (folder / "out").string(), "--wait", "20"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.errors, "") << "no progress when quiet";
  EXPECT_NE(quiet.output.find("Настройки сохранены в файл"), std::string::npos);

  // With --last 1 the table has a heading and one row: the latest job, the read, with 127 of 127
  // blocks.
  const auto table = cli({"journal", "--last", "1"});
  EXPECT_EQ(table.status, 0);
  std::istringstream lines(table.output);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 2u) << table.output;
  EXPECT_NE(rows[1].find("read-settings"), std::string::npos);
  EXPECT_NE(rows[1].find("127/127"), std::string::npos);
  const auto asJson = cli({"journal", "--json"});
  // --json without --last prints both records, the load and the read, as one array.
  EXPECT_EQ(nlohmann::json::parse(asJson.output).size(), 2u);

  // A device of the test's own that no COM number stands for.
  const auto unmappedDevice = (folder / "unmapped").string();
  // This is a one-byte file in the test folder, outside the ports folder, so no COM number maps to
  // it; the refusal exits with status 2.
  std::ofstream(unmappedDevice).put('x');
  const auto unmapped = cli({"read-settings", "--port", unmappedDevice, "--wait", "1"});
  EXPECT_EQ(unmapped.status, 2);
  EXPECT_NE(unmapped.errors.find("устройству " + unmappedDevice + " не сопоставлен COM-номер"), std::string::npos);
}

TEST_F(Devices, SeveralPortsAtOnceEachInItsOwnWorkerWithASummary) {
  const auto rom = makeRom(2);
  // COM3 gets a program status that fails its load, and the other ports run normally.
  for (int com = 1; com <= 4; ++com) {
    startSim(com, com == 3 ? std::vector<std::string>{"--program-status", "1,0"} : std::vector<std::string>{});
  }
  // One failed port makes the whole run exit with status 1.
  const auto upgrade = cli({"upgrade", rom, "--port", "1,2,3,4", "--dir", (folder / "out").string(), "--wait", "20"});
  EXPECT_EQ(upgrade.status, 1) << upgrade.errors;
  for (int com = 1; com <= 4; ++com) stopSim(com);

  std::istringstream lines(upgrade.output);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_GE(rows.size(), 5u) << upgrade.output;
  // The table is followed by a blank line and then COM3's full failure message.
  EXPECT_NE(upgrade.output.find("\n\nCOM3: Низкое питание устройства(1).\nПрошивка загружена не полностью: "
                                "запрограммировано страниц 0 из 2."),
            std::string::npos)
      << "the whole message under the table: " << upgrade.output;
  // Row 0 is the heading, and rows 1 to 4 are COM1 to COM4 in order, each with the device, the
  // image and its outcome.
  EXPECT_EQ(rows[0].rfind("Порт", 0), 0u) << rows[0];
  for (int com = 1; com <= 4; ++com) {
    const std::string& row = rows[com];
    EXPECT_EQ(row.rfind("COM" + std::to_string(com), 0), 0u) << row;
    EXPECT_NE(row.find("0x2A 0x0104"), std::string::npos) << row;
    EXPECT_NE(row.find(rom), std::string::npos) << row;
    EXPECT_NE(row.find(com == 3 ? "ошибка 1: Низкое питание устройства(1)." : "успех"), std::string::npos) << row;
    // Lines on standard error from each worker carry its port in brackets.
    EXPECT_NE(upgrade.errors.find("[COM" + std::to_string(com) + "] Шаг 2 из 3"), std::string::npos);
    const Bytes own = ownSettings();
    // COM3 keeps its own settings too, since its load programmed no page.
    EXPECT_EQ(settingsPastBlockZero(com), Bytes(own.begin() + 32, own.end())) << com;
  }
  const auto saved = savedFiles();
  // Each device's file sits in its own settings-COMn folder, and that device's table row names the
  // file.
  ASSERT_EQ(saved.size(), 4u) << "one .pset per device, none replacing another";
  for (int com = 1; com <= 4; ++com) {
    EXPECT_EQ(saved[com - 1].parent_path().filename(), "settings-COM" + std::to_string(com));
    EXPECT_NE(rows[com].find(saved[com - 1].string()), std::string::npos) << rows[com];
  }
  // Each port writes three records, but COM3 writes none for step 3: 4 * 3 - 1 = 11.
  EXPECT_EQ(journalRecords().size(), 4u * 3 - 1) << "COM3 stopped after step 2";
}

// The workers have process groups of their own, so a stop reaches them only
// through the parent, once per stop it got.
TEST_F(Devices, AStopOfTheParentReachesEveryWorkerOnce) {
  // Devices that delay their answers keep both workers waiting, so the stop arrives in the middle
  // of the jobs.
  for (int com : {1, 2}) startSim(com, {"--answer-after", "1000000"});
  ChildProcess read(kCli, {"read-settings", "--port", "1,2", "--dir", (folder / "out").string()}, environment());
  for (const char* waiting : {"[COM1] Переподключите питание МК", "[COM2] Переподключите питание МК"}) {
    // Waiting for both prompts makes sure both workers have started before the signal is sent.
    ASSERT_TRUE(read.waitForError(waiting, 5s)) << read.errors();
  }
  // SIGINT goes to the parent only, and each worker still reports the stop. The run exits 1, and
  // the summary shows 130, the shell's 128 plus SIGINT's number 2; no settings are saved.
  read.signal(SIGINT);
  EXPECT_EQ(read.wait(5s), 1) << read.errors();
  for (const char* stopped : {"[COM1] Прервано.", "[COM2] Прервано."}) {
    EXPECT_NE(read.errors().find(stopped), std::string::npos) << read.errors();
  }
  EXPECT_NE(read.output().find("ошибка 130: Прервано."), std::string::npos) << read.output();
  EXPECT_TRUE(savedFiles().empty());
}

TEST_F(Devices, AllPortsMeansEveryMappedPort) {
  // Only COM2 and COM5 run, so "all" must find exactly those two.
  for (int com : {2, 5}) startSim(com);
  const auto read = cli({"read-settings", "--port", "all", "--dir", (folder / "out").string(), "--wait", "20"});
  EXPECT_EQ(read.status, 0) << read.errors;
  EXPECT_NE(read.output.find("\nCOM2 "), std::string::npos) << read.output;
  EXPECT_NE(read.output.find("\nCOM5 "), std::string::npos) << read.output;
  // A list that names an absent COM7 is refused as a whole with status 2 before any job starts,
  // COM2 included.
  const auto missing = cli({"read-settings", "--port", "2,7", "--dir", (folder / "out").string(), "--wait", "1"});
  EXPECT_EQ(missing.status, 2) << "COM7 is not there";
  EXPECT_NE(missing.errors.find("COM7 не найден"), std::string::npos) << missing.errors;
  EXPECT_NE(missing.errors.find("Ни одна работа не начата."), std::string::npos) << missing.errors;
  // The first run journalled two reads, and the refusal adds two more records, the last with
  // outcome error.
  EXPECT_EQ(journalRecords().size(), 2u + 2u) << "nothing read from COM2 either, the refusal journalled";
  EXPECT_EQ(journalRecords().back()["outcome"], "error");

  const auto asJson =
      cli({"read-settings", "--port", "all", "--json", "--dir", (folder / "out").string(), "--wait", "20"});
  EXPECT_EQ(asJson.status, 0) << asJson.errors;
  // Parsing without exceptions turns bad output into a discarded value, so the assertion reports
  // the text instead of throwing.
  const auto records = nlohmann::json::parse(asJson.output, nullptr, false);
  ASSERT_TRUE(records.is_array()) << asJson.output;
  ASSERT_EQ(records.size(), 2u);
  // With several ports, --json prints an array in COM order, so the second record is COM5's.
  EXPECT_EQ(records[1]["port"]["com"], 5);
  EXPECT_EQ(records[1]["outcome"], "completed");
}

}  // namespace
}  // namespace vortaboot::cli
