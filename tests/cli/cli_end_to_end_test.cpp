// vortaboot-cli against vortaboot-sim over a real pseudo-terminal.

#include <gtest/gtest.h>
#include <signal.h>

#include <stdlib.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <nlohmann/json.hpp>

#include "child_process.h"
#include "operations/journal.h"
#include "simulator_process.h"
#include "operations/settings_file.h"
#include "platform/serial_port.h"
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

// The build defines both executable paths.
const std::string kSim = VORTABOOT_SIM_PATH;
const std::string kCli = VORTABOOT_CLI_PATH;

// Each test gets its own temporary folder with empty ports and out subfolders. The destructor
// stops any simulator still running and expects it to exit with status 0.
struct CliAgainstSim : ::testing::Test {
  CliAgainstSim() {
    std::filesystem::create_directory(folder / "ports");
    std::filesystem::create_directory(folder / "out");
  }
  ~CliAgainstSim() override { stopSim(); }

  // The journal goes to the test's own folder, never the user's.
  std::map<std::string, std::string> environment() const {
    // The simulator and the CLI are both given this environment, so the CLI finds exactly the
    // ports the simulator offers in that folder.
    return {{"VORTABOOT_PORTS", (folder / "ports").string()}, {"XDG_STATE_HOME", (folder / "state").string()}};
  }

  void startSim(std::vector<std::string> options = {}) {
    // The memory files are always appended to the options, so a test can read the device's
    // settings and program bytes after stopSim.
    options.insert(options.end(),
                   {"--settings", (folder / "settings.bin").string(), "--program", (folder / "program.bin").string()});
    sim = std::make_unique<SimulatorProcess>(kSim, options, environment());
    ASSERT_TRUE(sim->ready()) << sim->errors();
    // No test passes --com here, so the simulator must offer COM1. Calls that name no port, or
    // name port 1, rely on that.
    ASSERT_EQ(sim->ready()->com, 1);
  }
  void stopSim() {
    if (!sim) return;
    // stop() yields the simulator's exit status. A nonzero status fails the test and shows the
    // simulator's errors.
    EXPECT_EQ(sim->stop(), 0) << sim->errors();
    sim.reset();
  }
  Finished cli(const std::vector<std::string>& arguments, std::chrono::milliseconds limit = 60s) {
    // Each run is bounded by `limit`, 60 s unless a test passes less.
    return RunToEnd(kCli, arguments, environment(), limit);
  }
  // The simulator's --make-rom builds the image. Every call writes the same image.rom, replacing
  // any earlier one.
  std::string makeRom(int pages, const std::string& version = "0x0104") {
    const auto rom = (folder / "image.rom").string();
    EXPECT_EQ(RunToEnd(kSim, {"--make-rom", rom, "--pages", std::to_string(pages), "--device-version", version}).status,
              0);
    return rom;
  }
  // The port the simulator offers can be opened, so the job let it go.
  bool portIsFree() const {
    ::setenv("VORTABOOT_PORTS", (folder / "ports").c_str(), 1);
    // A non-null port means this process could open COM1 after the CLI had ended.
    return platform::makeSystemPortProvider()->open(1).port != nullptr;
  }
  std::vector<std::filesystem::path> settingsFiles() const {
    std::vector<std::filesystem::path> files;
    // Only the out folder is listed, so the count equals the number of settings files the CLI
    // saved.
    for (const auto& entry : std::filesystem::directory_iterator(folder / "out")) files.push_back(entry.path());
    return files;
  }

  testing::TempFolder folder;
  std::unique_ptr<SimulatorProcess> sim;
};

TEST_F(CliAgainstSim, SettingsReadAndWrittenBackLeaveTheDeviceUnchanged) {
  startSim({"--answer-after", "4"});
  // The simulator answers only after a delay, so the read has to keep waiting under --wait 20.
  const auto read = cli({"read-settings", "--dir", (folder / "out").string(), "--wait", "20"});
  ASSERT_EQ(read.status, 0) << read.errors;
  const auto files = settingsFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(read.output, "Настройки сохранены в файл " + files[0].string() + "\n");
  // The power-cycle prompt goes to standard error, keeping standard output for the result line
  // alone.
  EXPECT_NE(read.errors.find("Переподключите питание МК"), std::string::npos);
  EXPECT_EQ(std::filesystem::file_size(files[0]), 4066u);

  const auto written = cli({"write-settings", files[0].string(), "--wait", "20"});
  EXPECT_EQ(written.status, 0) << written.errors;
  EXPECT_EQ(written.output, "Настройки записаны в МК\n");
  stopSim();

  const auto device = testing::ReadFileBytes(folder / "settings.bin");
  ASSERT_TRUE(device);
  const auto original = sim::defaultSettings().bytes;
  // Writing back the file that was just read must leave device memory byte for byte as the default
  // settings it started with.
  EXPECT_EQ(*device, Bytes(original.begin(), original.end()));
}

// Two devices read into one folder within the same minute, by two programs
// running at once: each device's settings end up in a file of their own.
TEST_F(CliAgainstSim, TwoReadsAtOnceIntoOneFolderKeepBothDevicesSettings) {
  auto settingsOf = [&](std::uint8_t mark) {
    // Each device gets the default settings with byte 100 replaced by a mark: 0x10 for COM1 and
    // 0x20 for COM2. This lets each saved file be traced back to its device.
    auto space = sim::defaultSettings().bytes;
    space[100] = mark;
    return Bytes(space.begin(), space.end());
  };
  std::vector<std::unique_ptr<SimulatorProcess>> sims;
  for (int com : {1, 2}) {
    const auto memory = folder / ("settings" + std::to_string(com) + ".bin");
    testing::WriteFileBytes(memory, settingsOf(static_cast<std::uint8_t>(0x10 * com)));
    // These simulators are kept outside the fixture's `sim`, so the fixture never stops them.
    sims.push_back(std::make_unique<SimulatorProcess>(
        kSim,
        std::vector<std::string>{"--com", std::to_string(com), "--settings", memory.string(), "--answer-after", "3"},
        environment()));
    ASSERT_TRUE(sims.back()->ready()) << sims.back()->errors();
  }
  std::vector<std::unique_ptr<ChildProcess>> reads;
  for (const char* port : {"1", "2"}) {
    reads.push_back(std::make_unique<ChildProcess>(
        kCli,
        std::vector<std::string>{"read-settings", "--port", port, "--dir", (folder / "out").string(), "--wait", "20"},
        environment()));
    // The prompt appears once the port is open. The second read therefore starts only after the
    // first holds its port, and both wait at the same time.
    ASSERT_TRUE(reads.back()->waitForError("Переподключите питание МК", 5s)) << "the port is open";
  }
  for (std::size_t i = 0; i < reads.size(); ++i) {
    ASSERT_EQ(reads[i]->wait(20s), 0) << reads[i]->errors();
    const std::string said = reads[i]->output();
    // The text after the last space, minus the final newline, is the file name. For example, "x
    // /a/b\n" has size 7 and its last space at index 1, so substr(2, 4) is "/a/b". Joining it to
    // folder/out works even for a full path, because an absolute right-hand side replaces the
    // left.
    const std::string name = said.substr(said.rfind(' ') + 1, said.size() - said.rfind(' ') - 2);
    const auto file = testing::ReadFileBytes(folder / "out" / name);
    ASSERT_TRUE(file) << said;
    // reads[i] used port i+1, so its file must carry mark 0x10*(i+1).
    const std::uint8_t mark = static_cast<std::uint8_t>(0x10 * (i + 1));
    const Bytes device = settingsOf(mark);
    // The file's settings data must match the device's bytes from offset 32 to the end.
    EXPECT_EQ(operations::TakeSettingsFileApart(*file).settingsData, Bytes(device.begin() + 32, device.end()))
        << name << " does not hold COM" << i + 1 << "'s settings";
  }
  // Exactly two files show that neither read replaced the other's file, even within the same
  // minute.
  EXPECT_EQ(settingsFiles().size(), 2u);
  for (auto& s : sims) {
    // Each simulator is ended with SIGTERM and must exit with status 0 within 5 s.
    s->signal(SIGTERM);
    EXPECT_EQ(s->wait(5s), 0);
  }
}

TEST_F(CliAgainstSim, FirmwareIsProgrammedAndBlockZeroMarked) {
  const auto rom = makeRom(3);
  startSim();
  const auto load = cli({"load-firmware", rom, "--wait", "20", "--trace"});
  ASSERT_EQ(load.status, 0) << load.errors;
  EXPECT_EQ(load.output,
            "Загрузка окончена. Производится сброс настроек. Через 10 секуд отключите МК от компьютера.\n");
  // With --trace, each request sent is echoed to standard error after "->". The Identify request
  // must be among them.
  EXPECT_NE(load.errors.find("-> 06 F4 01 00 01 04"), std::string::npos) << "traced Identify";
  stopSim();

  const auto program = testing::ReadFileBytes(folder / "program.bin");
  ASSERT_TRUE(program);
  // The size implies 4 bytes ahead of each 2048-byte page: 3 * 2052 = 6156. The check that follows
  // compares only the first page after those 4 bytes.
  EXPECT_EQ(program->size(), 3u * (4 + 2048));
  const auto image = testing::ReadFileBytes(rom);
  EXPECT_TRUE(std::equal(image->begin(), image->begin() + 2048, program->begin() + 4));
  const auto device = testing::ReadFileBytes(folder / "settings.bin");
  // The block-zero mark is expected at offsets 16 to 19 of the settings memory.
  EXPECT_EQ(Bytes(device->begin() + 16, device->begin() + 20), (Bytes{0x00, 0x55, 0xFF, 0xAA}));
}

TEST_F(CliAgainstSim, FilesForAnotherDeviceVersionAreRefused) {
  // The image is built for a device version other than the default 0x0104 used elsewhere in these
  // tests.
  const auto rom = makeRom(1, "0x0200");
  startSim();
  const auto load = cli({"load-firmware", rom, "--wait", "20"});
  EXPECT_EQ(load.status, 1);
  EXPECT_NE(load.errors.find("Тип МК не совпадает с версией ПО."), std::string::npos) << load.errors;
  // A refused load prints nothing on standard output.
  EXPECT_EQ(load.output, "");

  const auto pset = folder / "foreign.pset";
  // A well-formed settings file of 4064 zero bytes, tagged with the foreign version 0x0200.
  testing::WriteFileBytes(pset, operations::ComposeSettingsFile(0x0200, Bytes(4064, 0)));
  const auto write = cli({"write-settings", pset.string(), "--wait", "20"});
  EXPECT_EQ(write.status, 1);
  EXPECT_NE(write.errors.find("Версия настроек не совпадает с версией устройства!"), std::string::npos);
}

TEST_F(CliAgainstSim, WaitRunsOutWhenTheDeviceStaysSilent) {
  // The answer delay is far longer than the test, so the device stays silent throughout.
  startSim({"--answer-after", "1000000"});
  const auto started = std::chrono::steady_clock::now();
  // The outer limit of 10 s only guards the test. Status 3 means the 1-second --wait ran out, and
  // the elapsed time shows it was honoured.
  const auto read = cli({"read-settings", "--dir", (folder / "out").string(), "--wait", "1"}, 10s);
  EXPECT_EQ(read.status, 3) << read.errors;
  EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
  EXPECT_TRUE(settingsFiles().empty());
}

TEST_F(CliAgainstSim, InterruptDuringTheWaitEndsWithoutAFileAndFreesThePort) {
  startSim({"--answer-after", "1000000"});
  ChildProcess read(kCli, {"read-settings", "--dir", (folder / "out").string()}, environment());
  ASSERT_TRUE(read.waitForError("Переподключите питание МК", 5s)) << read.errors();
  // The short sleep lets the read settle into its wait before the interrupt arrives.
  std::this_thread::sleep_for(300ms);
  read.signal(SIGINT);
  // 130 is 128 plus SIGINT's number, 2, which is the usual status for a run ended by SIGINT.
  EXPECT_EQ(read.wait(5s), 130) << read.errors();
  EXPECT_TRUE(settingsFiles().empty());
  EXPECT_TRUE(portIsFree());
}

TEST_F(CliAgainstSim, SecondInterruptStopsTheWorkAtOnceWithoutAFile) {
  // The simulator's replies are paced, so the read lasts long enough to receive two interrupts.
  startSim({"--pace", "19200"});
  ChildProcess read(kCli, {"read-settings", "--dir", (folder / "out").string()}, environment());
  ASSERT_TRUE(read.waitForError("Чтение настроек...", 5s)) << read.errors();
  read.signal(SIGINT);
  // The first SIGINT only produces a note about a second interrupt, and the read continues.
  ASSERT_TRUE(read.waitForError("повторное прерывание", 2s)) << "the first is noted, the work goes on";
  const auto second = std::chrono::steady_clock::now();
  read.signal(SIGINT);
  EXPECT_EQ(read.wait(5s), 130) << read.errors();
  // The second SIGINT must end the run within 500 ms of being sent.
  EXPECT_LT(std::chrono::steady_clock::now() - second, 500ms) << "well before the read would end";
  EXPECT_TRUE(settingsFiles().empty());
  EXPECT_TRUE(portIsFree()) << "the port was closed";
}

TEST_F(CliAgainstSim, BadRequestsAreRefusedBeforeThePortIsOpened) {
  // The log records what the device received. It is checked at the end to be empty.
  startSim({"--log", (folder / "sim.log").string()});
  // The files are too short: a 5-byte image and a 1-byte settings file.
  std::ofstream(folder / "short.rom", std::ios::binary) << "12345";
  std::ofstream(folder / "short.pset", std::ios::binary) << "1";
  struct Case {
    std::vector<std::string> arguments;
    const char* says;
  };
  // Each case pairs arguments with a fragment of the expected error. Every case must end with
  // status 2.
  const Case cases[] = {
      {{}, "не указана команда"},
      {{"read-settings", "--port", "7"}, "доступные порты: COM1"},
      {{"load-firmware", (folder / "missing.rom").string()}, "файл или папка не найдены"},
      {{"load-firmware", (folder / "short.rom").string()}, "слишком короткий"},
      {{"write-settings", (folder / "short.pset").string()}, "меньше двух байт"},
      {{"info", (folder / "notes.txt").string()}, ".rom или .pset"},
  };
  for (const auto& c : cases) {
    const auto run = cli(c.arguments);
    EXPECT_EQ(run.status, 2) << c.says;
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
  }
  stopSim();
  std::ifstream log(folder / "sim.log");
  std::string line;
  // An empty log shows that none of the refused runs sent anything to the device.
  EXPECT_FALSE(std::getline(log, line)) << "the device heard nothing: " << line;
}

// A job refused before its port opened is a job that failed: it leaves its
// record in the journal, and a script that asked for JSON gets that record,
// one value on standard output, with the message and the exit status.
TEST_F(CliAgainstSim, RefusedJobsLeaveTheirRecordAndJsonWhenAsked) {
  std::ofstream(folder / "short.pset", std::ios::binary) << "1";
  const std::string missingRom = (folder / "missing.rom").string();
  struct Case {
    bool device;  // the simulator offers COM1
    std::vector<std::string> arguments;
    int status;
    std::string message;  // the record's, and a line of standard error
    std::string job;
    std::optional<int> com;
    std::string file;
  };
  // The two cases without a device come first. The rest keep one simulator running, so the fixture
  // starts it only once.
  const Case cases[] = {
      {false, {"read-settings"}, 1, "Нет свободного COM-порта!", "read-settings", std::nullopt, ""},
      {false, {"read-settings", "--port", "3"}, 2, "COM3 недоступен; доступные порты: нет", "read-settings", 3, ""},
      {true,
       {"read-settings", "--port", "COM3"},
       2,
       "COM3 недоступен; доступные порты: COM1 (",
       "read-settings",
       3,
       ""},
      {true,
       {"write-settings", "--port", "COM3", (folder / "short.pset").string()},
       2,
       "Файл настроек повреждён",
       "write-settings",
       3,
       (folder / "short.pset").string()},
      {true,
       {"load-firmware", missingRom},
       2,
       "Не удалось прочитать файл прошивки " + missingRom + ": файл или папка не найдены.",
       "load-firmware",
       std::nullopt,
       missingRom},
      {true,
       {"upgrade", missingRom, "--port", "1"},
       2,
       "Не удалось прочитать файл прошивки " + missingRom + ": файл или папка не найдены.",
       "upgrade",
       1,
       missingRom},
      {true,
       {"read-settings", "--dir", (folder / "none").string()},
       2,
       "Нельзя сохранить файл настроек в папку " + (folder / "none").string() + ": файл или папка не найдены.",
       "read-settings",
       std::nullopt,
       ""},
  };
  // This is the journal path under the XDG_STATE_HOME that environment() sets.
  const auto journal = folder / "state" / "vortaboot" / "journal.jsonl";
  // Every run, with or without --json, must add exactly one record. `records` counts how many the
  // journal should hold so far.
  std::size_t records = 0;
  for (const auto& c : cases) {
    // The simulator is started or stopped only when the case's device flag differs from the
    // current state.
    if (c.device != (sim != nullptr)) c.device ? startSim() : stopSim();
    for (const bool json : {false, true}) {
      SCOPED_TRACE(c.message + (json ? " --json" : ""));
      auto arguments = c.arguments;
      if (json) arguments.push_back("--json");
      const auto run = cli(arguments);
      EXPECT_EQ(run.status, c.status);
      // The limit of 1000 is well above the number of runs in this test, so every record is read.
      const auto kept = operations::ReadJournal(journal, 1000);
      ASSERT_EQ(kept.records.size(), ++records) << "journalled";
      const operations::JobRecord& record = kept.records.back();
      EXPECT_EQ(record.job, c.job);
      EXPECT_EQ(operations::OutcomeWord(record), "error") << "refused before anything reached the device";
      // rfind(..., 0) == 0 tests for a prefix. Some messages go on with a port description that
      // varies, as in "COM1 (".
      EXPECT_EQ(record.message.rfind(c.message, 0), 0u) << record.message;
      // A status-2 message appears on standard error prefixed with the program's name. A status-1
      // message appears without it.
      const std::string told = (c.status == 2 ? "vortaboot-cli: " : "") + record.message + "\n";
      EXPECT_NE(run.errors.find(told), std::string::npos) << run.errors;
      const auto noFreePort = run.errors.find("Нет свободного");
      // The no-free-port text may appear only for status 1, which happens only when no port was
      // named.
      EXPECT_EQ(noFreePort == std::string::npos, c.status != 1) << "only when no port was named: " << run.errors;
      EXPECT_EQ(run.errors.rfind("Нет свободного"), noFreePort) << "said once: " << run.errors;
      EXPECT_EQ(record.exitStatus, c.status);
      EXPECT_EQ(record.comNumber, c.com);
      EXPECT_EQ(record.fileName, c.file);
      EXPECT_FALSE(record.time.empty());
      if (!json) {
        EXPECT_EQ(run.output, "");
        continue;
      }
      ASSERT_FALSE(run.output.empty());
      // The only newline is the last character, so the JSON is a single line.
      EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line: " << run.output;
      const auto printed = operations::JobRecordFromJson(nlohmann::json::parse(run.output));
      // Both sides are reduced to journal lines, so the printed record must equal the journalled
      // one field for field.
      EXPECT_EQ(operations::JournalLine(printed), operations::JournalLine(record)) << "the record journalled";
    }
  }
}

// check_json_schema.py's exit status for `file` against the journal record's schema.
int schemaCheck(const std::filesystem::path& file) {
  const std::string source = VORTABOOT_SOURCE_DIR;
  const auto check = RunToEnd(VORTABOOT_PYTHON, {source + "/tests/support/check_json_schema.py",
                                                 source + "/docs/schemas/journal-record.schema.json", file.string()});
  if (check.status != 0) std::cerr << check.errors;
  // A status that is absent becomes -1, so it can never pass as 0 or 1.
  return check.status.value_or(-1);
}

// Every record jobs leave, whatever their end, as journalled, as printed
// with --json and as `journal --json` gives them back, is what the
// journal's schema describes; and a record that is not fails the check.
TEST_F(CliAgainstSim, JournalRecordsMatchTheirSchema) {
  const auto out = (folder / "out").string();
  // The 0xff byte makes the name invalid as UTF-8.
  const auto oddRom = folder / "fw\xff.rom";  // a name that is not UTF-8 is kept in hex
  std::filesystem::copy_file(makeRom(2), oddRom);
  startSim();
  // The runs that follow leave six records in a known order. Two loads complete, then a missing
  // file (2), no free port (1), a wait that runs out (3) and an interrupt (130).
  EXPECT_EQ(cli({"read-settings", "--dir", out, "--wait", "20"}).status, 0);
  const auto load = cli({"load-firmware", oddRom.string(), "--wait", "20", "--json"});
  EXPECT_EQ(load.status, 0) << load.errors;
  EXPECT_EQ(cli({"write-settings", (folder / "none.pset").string()}).status, 2);
  stopSim();
  EXPECT_EQ(cli({"read-settings"}).status, 1) << "no free port";
  startSim({"--answer-after", "1000000"});
  EXPECT_EQ(cli({"read-settings", "--dir", out, "--wait", "1"}).status, 3);
  ChildProcess stopped(kCli, {"read-settings", "--dir", out}, environment());
  ASSERT_TRUE(stopped.waitForError("Переподключите питание МК", 5s)) << stopped.errors();
  stopped.signal(SIGINT);
  EXPECT_EQ(stopped.wait(5s), 130);
  stopSim();

  const auto journal = folder / "state" / "vortaboot" / "journal.jsonl";
  std::vector<std::string> words;
  // The limit of 100 is well above the six records written here.
  for (const auto& record : operations::ReadJournal(journal, 100).records)
    words.push_back(operations::OutcomeWord(record));
  EXPECT_EQ(words,
            (std::vector<std::string>{"completed", "completed", "error", "error", "wait-expired", "interrupted"}));
  EXPECT_EQ(schemaCheck(journal), 0) << "as journalled";
  const auto printed = folder / "printed.json";
  testing::WriteFileText(printed, load.output);
  EXPECT_EQ(schemaCheck(printed), 0) << "as printed by the job";
  EXPECT_TRUE(nlohmann::json::parse(load.output).contains("file")) << load.output;
  // The non-UTF-8 file name must be given in hex under file.name_hex.
  EXPECT_TRUE(nlohmann::json::parse(load.output)["file"].contains("name_hex")) << load.output;

  const auto listed = cli({"journal", "--json"});
  ASSERT_EQ(listed.status, 0);
  const auto records = nlohmann::json::parse(listed.output);
  ASSERT_EQ(records.size(), words.size());
  std::string lines;
  // The JSON array is rewritten as one record per line, so the same checker can read it as a
  // journal.
  for (const auto& record : records) lines += record.dump() + "\n";
  testing::WriteFileText(folder / "listed.jsonl", lines);
  EXPECT_EQ(schemaCheck(folder / "listed.jsonl"), 0) << "as `journal --json` gives them back";

  // The first record, from the completed read, is the base that each case spoils.
  const auto sound = records.front();
  const std::vector<std::pair<const char*, std::function<void(nlohmann::json&)>>> spoilt{
      {"an outcome no version writes", [](nlohmann::json& r) { r["outcome"] = "succeeded"; }},
      {"no exit status", [](nlohmann::json& r) { r.erase("exit_status"); }},
      {"no schema", [](nlohmann::json& r) { r.erase("schema"); }},
      {"a later schema", [](nlohmann::json& r) { r["schema"] = 2; }},
      {"a COM number as text", [](nlohmann::json& r) { r["port"]["com"] = "1"; }},
      {"no file name", [](nlohmann::json& r) { r["file"].erase("name"); }},
      {"hex that is no hex", [](nlohmann::json& r) { r["file"]["name_hex"] = "6x"; }},
      {"a field unknown here", [](nlohmann::json& r) { r["result"] = "ok"; }},
  };
  for (const auto& [what, spoil] : spoilt) {
    auto record = sound;
    spoil(record);
    testing::WriteFileText(folder / "spoilt.json", record.dump());
    // Every spoilt copy must fail the check with status 1. The messages name what each change
    // breaks.
    EXPECT_EQ(schemaCheck(folder / "spoilt.json"), 1) << what;
  }
}

TEST(CliInfo, DescribesBothKindsOfFile) {
  testing::TempFolder folder;
  const auto rom = (folder / "x.rom").string();
  // Two pages at base 0x1000 put page 1 at 0x1000 + 2048 = 0x1800, as the last expected line says.
  ASSERT_EQ(RunToEnd(kSim, {"--make-rom", rom, "--pages", "2", "--base", "0x1000"}).status, 0);
  const auto info = RunToEnd(kCli, {"info", rom});
  EXPECT_EQ(info.status, 0);
  for (const char* text :
       {"Страниц по 2048 байт: 2", "ImageVersion: 0x0104", "ImageBase: 0x00001000", "Страница 1: адрес 0x00001800"}) {
    EXPECT_NE(info.output.find(text), std::string::npos) << text << "\n" << info.output;
  }
}

// A settings file whose own table reaches past its end is damaged whatever
// the device holds: `info` refuses it with the job's own words, and the job
// refuses it before any port is looked at.
TEST(CliInfo, SettingsFileCutShortIsRefusedAsTheJobRefusesIt) {
  testing::TempFolder folder;
  const auto space = sim::defaultSettings().bytes;
  // A complete, valid settings file is built from the default settings past offset 32. Each case
  // keeps only its first `size` bytes.
  const Bytes whole = operations::ComposeSettingsFile(0x0104, Bytes(space.begin() + 32, space.end()));
  const struct {
    std::size_t size;
    const char* says;
  } cuts[] = {
      {2 + 4 * 3 + 2, "Файл настроек повреждён: таблица диапазонов обрывается на записи 3.\n"},
      {100, "Файл настроек повреждён: запись 2 выходит за пределы файла.\n"},
  };
  for (const auto& cut : cuts) {
    const auto file = folder / ("cut" + std::to_string(cut.size) + ".pset");
    testing::WriteFileBytes(file, Bytes(whole.begin(), whole.begin() + cut.size));
    const auto info = RunToEnd(kCli, {"info", file.string()});
    const auto write = RunToEnd(kCli, {"write-settings", file.string(), "--port", "9"},
                                {{"VORTABOOT_PORTS", (folder / "no-ports").string()}});
    for (const auto* run : {&info, &write}) {
      EXPECT_EQ(run->status, 2) << cut.size << ": " << run->errors;
      EXPECT_EQ(run->output, "") << cut.size;
      // The run's standard error must begin with the program's name followed by the expected
      // message.
      EXPECT_EQ(run->errors.rfind("vortaboot-cli: " + std::string(cut.says), 0), 0u) << cut.size << ": " << run->errors;
    }
  }
}

// A port numbered above 32, as Windows hands out to adapters without a
// serial number; it is listed, named and used like any other. An adapter
// that is not there is refused before the device hears anything.
TEST_F(CliAgainstSim, HighComNumbersAndAdaptersByIdentity) {
  const auto log = folder / "sim.log";
  sim = std::make_unique<SimulatorProcess>(kSim, std::vector<std::string>{"--com", "200", "--log", log.string()},
                                           environment());
  // ready() must report COM200, as asked for with --com.
  ASSERT_TRUE(sim->ready() && sim->ready()->com == 200) << sim->errors();
  const std::string device = sim->ready()->terminal;

  const auto listed = cli({"ports"});
  EXPECT_EQ(listed.status, 0);
  // Each listed port is one line: the COM name, the terminal's path and its kind, separated by
  // tabs.
  EXPECT_EQ(listed.output, "COM200\t" + device + "\tпсевдотерминал\n");
  const auto json = cli({"ports", "--json"});
  EXPECT_EQ(json.status, 0);
  const auto objects = nlohmann::json::parse(json.output);
  ASSERT_EQ(objects.size(), 1u) << json.output;
  EXPECT_EQ(objects[0]["com"], 200);
  EXPECT_EQ(objects[0]["kind"], "pseudo-terminal");

  // Three ways of naming an adapter by identity, the last combined with a number. No USB adapter
  // exists here, so each must be refused with status 2.
  for (const char* port : {"usb:A10KXYZ1", "usb-path:1-2.3", "200,usb:A10KXYZ1"}) {
    const auto refused = cli({"read-settings", "--port", port, "--dir", (folder / "out").string(), "--wait", "2"});
    EXPECT_EQ(refused.status, 2) << port;
    EXPECT_NE(refused.errors.find(": такого адаптера нет; USB-адаптеры: нет"), std::string::npos) << refused.errors;
  }
  // An empty log shows the refusals happened before the device received anything.
  EXPECT_TRUE(testing::ReadFileText(log).empty()) << "the device heard nothing";

  const auto read =
      cli({"read-settings", "--port", "COM200", "--dir", (folder / "out").string(), "--wait", "20", "--json"});
  EXPECT_EQ(read.status, 0) << read.errors;
  // Parsing with exceptions turned off gives a discarded value on bad output, so the expectations
  // below fail instead of the parse throwing.
  const auto record = nlohmann::json::parse(read.output, nullptr, false);
  EXPECT_EQ(record["port"]["com"], 200) << read.output;
  // A pseudo-terminal has no USB serial, so the record shows it as empty.
  EXPECT_EQ(record["port"]["usb_serial"], "") << read.output;
}

// The lines of `text` that start with `prefix`.
long linesStartingWith(const std::string& text, const std::string& prefix) {
  std::istringstream lines(text);
  long count = 0;
  // rfind(prefix, 0) == 0 tests for a prefix. The bool adds 1 or 0 to the count.
  for (std::string line; std::getline(lines, line);) count += line.rfind(prefix, 0) == 0;
  return count;
}

// The cable pulled in the middle of page 3 of 4: the job ends at once with
// the request it cut off as the last one sent (no retry), says the adapter
// went, how far the load got and to run step 2 again, and its record says
// so. The adapter back, step 2 run again with --wait finishes the load.
TEST_F(CliAgainstSim, AdapterUnpluggedMidLoadEndsAtOnceAndStepTwoRunsAgain) {
  const auto rom = makeRom(4);
  // 1 + 130 + 10 = 141 requests. After that many, the simulator drops the port and brings it back
  // 0.5 s later.
  constexpr int kRequests = 1 + 65 * 2 + 10;  // Identify, two pages of 64 pieces and ProgramPage, ten pieces
  startSim({"--unplug-after", std::to_string(kRequests), "--replug-after", "0.5"});
  const auto load = cli({"load-firmware", rom, "--wait", "20", "--trace", "--json"});
  EXPECT_EQ(load.status, 1) << load.errors;
  // With --trace, 142 request lines must appear: the 141 before the drop plus the one it cut off,
  // and no retry after it.
  EXPECT_EQ(linesStartingWith(load.errors, "-> "), kRequests + 1) << "nothing sent after the request cut off";
  EXPECT_NE(load.errors.find("Адаптер COM1 отключён: связь с устройством потеряна.\n"
                             "Прошивка загружена не полностью: запрограммировано страниц 2 из 4."),
            std::string::npos)
      << load.errors;
  EXPECT_NE(load.errors.find("Подключите адаптер снова и выполните шаг 2 заново.\n"), std::string::npos);
  // The generic no-link message must not appear, because the disconnection is reported on its own.
  EXPECT_EQ(load.errors.find("Нет связи"), std::string::npos) << load.errors;
  const auto record = nlohmann::json::parse(load.output, nullptr, false);
  EXPECT_EQ(record["outcome"], "failed") << load.output;
  EXPECT_EQ(record["exit_status"], 1);
  EXPECT_EQ(record["port"]["disconnected"], true);
  EXPECT_EQ(record["progress"]["done"], 2);
  EXPECT_EQ(record["progress"]["total"], 4);
  EXPECT_EQ(record["message"].get<std::string>().rfind("Адаптер COM1 отключён", 0), 0u);

  // Run again on port 1 with --wait, the load must succeed once the port is back.
  const auto again = cli({"load-firmware", rom, "--port", "1", "--wait", "20", "--json"});
  EXPECT_EQ(again.status, 0) << again.errors;
  const auto second = nlohmann::json::parse(again.output, nullptr, false);
  // A successful run must not include the disconnected field at all.
  EXPECT_FALSE(second["port"].contains("disconnected")) << again.output;
}

// With --wait, a port that is not there yet is looked for until it is (an
// adapter plugged in after the program started), or until the wait ends.
TEST_F(CliAgainstSim, WaitLooksForAPortThatAppearsOnlyLater) {
  // The read starts before any simulator exists, so COM1 is not there yet.
  ChildProcess read(kCli, {"read-settings", "--port", "1", "--dir", (folder / "out").string(), "--wait", "20"},
                    environment());
  ASSERT_TRUE(read.waitForError("COM1 не найден; ожидание до 20 с.", 5s)) << read.errors();
  // The simulator starts only after the read has said it is waiting for the port.
  startSim();
  EXPECT_EQ(read.wait(30s), 0) << read.errors();
  EXPECT_EQ(settingsFiles().size(), 1u);
  stopSim();

  // With no simulator running, a 1-second wait must end with status 3 and a record whose outcome
  // is wait-expired.
  const auto never = cli({"read-settings", "--port", "1", "--dir", (folder / "out").string(), "--wait", "1", "--json"});
  EXPECT_EQ(never.status, 3) << never.errors;
  EXPECT_NE(never.errors.find("COM1 не появился за 1 с.\n"), std::string::npos) << never.errors;
  const auto record = nlohmann::json::parse(never.output, nullptr, false);
  EXPECT_EQ(record["exit_status"], 3) << never.output;
  EXPECT_EQ(record["outcome"], "wait-expired") << "the wait for the port ran out";

  const auto without = cli({"read-settings", "--port", "1", "--dir", (folder / "out").string()});
  // Without --wait, a missing port must be refused at once with status 2.
  EXPECT_EQ(without.status, 2) << "without --wait a missing port is refused at once";
}

}  // namespace
}  // namespace vortaboot::cli
