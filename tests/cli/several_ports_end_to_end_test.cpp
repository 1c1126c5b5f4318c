// Several ports at once, as hostile conditions meet them: stops from a
// script's background job or nohup, ports that are not there, a worker
// killed halfway, file names like options. vortaboot-cli against simulated
// devices over pseudo-terminals.

#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>
#include <fstream>
#include <sstream>
#include <thread>

#include "child_process.h"
#include "simulated_ports.h"

namespace vortaboot::cli {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::Finished;
using testing::RunToEnd;

// The path of the command-line program under test comes from the build through the
// VORTABOOT_CLI_PATH macro.
const std::string kCli = VORTABOOT_CLI_PATH;

// The signals a process ignores, from its status in /proc.
unsigned long long ignoredSignals(int pid) {
  // Linux reports each process's signal dispositions in /proc/<pid>/status, one mask per line.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // rfind with position 0 tests for a prefix. substr(7) skips the seven characters of "SigIgn:",
    // and stoull skips the spaces before the mask and reads it in base 16.
    if (line.rfind("SigIgn:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  }
  // A process that is gone, or a status without the line, reads as ignoring no signal.
  return 0;
}

// Signal n sits at bit n-1 of the mask, so SIGINT (2) gives 0x2 and SIGTERM (15) gives 0x4000.
constexpr unsigned long long bit(int signal) { return 1ull << (signal - 1); }

struct SeveralPorts : testing::SimulatedPorts {
  // Runs the program to its end against the rig's ports and journal folder, giving up after 60
  // seconds.
  Finished cli(const std::vector<std::string>& arguments) { return RunToEnd(kCli, arguments, environment(), 60s); }
  // vortaboot-cli started by a shell that first runs `prelude` (traps, cd).
  std::unique_ptr<ChildProcess> cliAfter(const std::string& prelude, const std::vector<std::string>& arguments) {
    // In sh -c, "$0" takes the first word after the script (the program) and "$@" the rest. exec
    // replaces the shell, so the child's pid is the program itself and it inherits every
    // disposition the prelude set.
    std::vector<std::string> words{"-c", prelude + "; exec \"$0\" \"$@\"", kCli};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return std::make_unique<ChildProcess>("/bin/sh", words, environment());
  }
  // Each port's messages on standard error carry a "[COMn] " prefix. Both must show `what` within
  // 10 seconds each.
  void waitForBoth(ChildProcess& run, const std::string& what) {
    for (int com : {1, 2}) {
      ASSERT_TRUE(run.waitForError("[COM" + std::to_string(com) + "] " + what, 10s)) << run.errors();
    }
  }
};

// As every `&` job of a script starts: SIGINT ignored. It stays ignored for
// the run, and SIGTERM reaches every worker as SIGTERM, even when it too
// was ignored at the start: the system's stop must never go unheard.
TEST_F(SeveralPorts, AJobStartedWithInterruptIgnoredStopsOnTerminate) {
  // The devices take so long to answer that the run stays waiting for them until it is stopped.
  for (int com : {1, 2}) startSim(com, {"--answer-after", "1000000"});
  // trap '' sets both signals to ignored before exec, as a shell does for a background job.
  auto run = cliAfter("trap '' INT TERM", {"read-settings", "--port", "1,2", "--dir", (folder / "out").string()});
  waitForBoth(*run, "Переподключите питание МК");
  // Workers are found by the port in their own command line. A worker whose mask bits are clear
  // hears both signals.
  for (const auto& [port, pid] : testing::WorkersOf(run->pid())) {
    EXPECT_EQ(ignoredSignals(pid) & (bit(SIGINT) | bit(SIGTERM)), 0u) << "the worker on COM" << port;
  }
  EXPECT_EQ(testing::WorkersOf(run->pid()).size(), 2u);
  run->signal(SIGINT);
  // wait returning false within 500 ms means the run is still going.
  EXPECT_FALSE(run->wait(500ms)) << "SIGINT stays ignored for the job: " << run->errors();
  run->signal(SIGTERM);
  // The parent exits with 1, while each worker's status in the journal is 143, which is 128 plus
  // SIGTERM (15).
  ASSERT_EQ(run->wait(10s), 1) << run->errors();
  EXPECT_NE(run->output().find("ошибка 143: Прервано."), std::string::npos) << run->output();
  const auto records = journalRecords();
  // The journal holds one record per port.
  ASSERT_EQ(records.size(), 2u);
  for (const auto& record : records) {
    EXPECT_EQ(record["outcome"], "interrupted");
    EXPECT_EQ(record["exit_status"], 143) << "SIGTERM reached the worker as SIGTERM";
  }
}

// Under nohup: SIGHUP stays ignored by the parent and its workers alike,
// SIGINT still stops them.
TEST_F(SeveralPorts, UnderNohupAHangUpIsIgnoredByTheWholeRun) {
  for (int com : {1, 2}) startSim(com, {"--answer-after", "1000000"});
  // trap '' HUP leaves the hang-up ignored, as nohup does.
  auto run = cliAfter("trap '' HUP", {"read-settings", "--port", "1,2", "--dir", (folder / "out").string()});
  waitForBoth(*run, "Переподключите питание МК");
  const auto workers = testing::WorkersOf(run->pid());
  ASSERT_EQ(workers.size(), 2u);
  for (const auto& [port, pid] : workers) {
    EXPECT_NE(ignoredSignals(pid) & bit(SIGHUP), 0u) << "the worker on COM" << port;
    EXPECT_EQ(ignoredSignals(pid) & bit(SIGINT), 0u) << "the worker on COM" << port;
  }
  run->signal(SIGHUP);
  // The hang-up goes to each worker directly too, since signalling the parent alone would not
  // reach them.
  for (const auto& [port, pid] : workers) ::kill(pid, SIGHUP);
  EXPECT_FALSE(run->wait(500ms)) << run->errors();
  run->signal(SIGINT);
  ASSERT_EQ(run->wait(10s), 1) << run->errors();
  // 130 is 128 plus SIGINT (2).
  EXPECT_NE(run->output().find("ошибка 130: Прервано."), std::string::npos) << run->output();
}

// Every port named is checked before any worker starts; none is opened.
TEST_F(SeveralPorts, ABadPortRefusesTheWholeRunNamingEachBadPort) {
  const auto rom = makeRom(1);
  startSim(1);
  // The ports folder maps COM names to device paths. This link points at a path that does not
  // exist.
  std::filesystem::create_symlink(folder / "ttyUSB9", folder / "ports" / "com2");  // an adapter unplugged
  std::ofstream(folder / "plain-file") << "x";
  // A regular file behind a link is there, but it is not a serial port.
  std::filesystem::create_symlink(folder / "plain-file", folder / "ports" / "com3");
  // COM7 has no link at all. Status 2 with nothing on standard output means no job ran.
  const auto load = cli({"load-firmware", rom, "--port", "1,2,3,7", "--wait", "20"});
  EXPECT_EQ(load.status, 2) << load.errors;
  EXPECT_EQ(load.output, "");
  for (const std::string& problem : {"COM2 (" + (folder / "ttyUSB9").string() + ") не найден",
                                     "COM3 (" + (folder / "plain-file").string() + ") не последовательный порт",
                                     std::string("COM7 не найден"), std::string("Ни одна работа не начата.")}) {
    EXPECT_NE(load.errors.find(problem), std::string::npos) << problem << " in " << load.errors;
  }
  // COM1 is a good port, so no line of the errors names it.
  EXPECT_EQ(load.errors.find("COM1 "), std::string::npos) << load.errors;
  // The simulated device on COM1 writes its program file only when something is loaded.
  EXPECT_FALSE(std::filesystem::exists(folder / "program1.bin")) << "nothing was loaded on COM1";

  // With --json the refusal is one JSON array holding a record per port, the good port included.
  const auto asJson = cli({"load-firmware", rom, "--port", "1,2", "--json", "--wait", "20"});
  EXPECT_EQ(asJson.status, 2);
  // With exceptions off, input that is not JSON parses to a discarded value, so the next check
  // fails instead of throwing.
  const auto records = nlohmann::json::parse(asJson.output, nullptr, false);
  ASSERT_TRUE(records.is_array()) << "one JSON value: " << asJson.output;
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["port"]["com"], 1);
  EXPECT_EQ(records[0]["message"], "Работа на COM1 не начата: не готовы другие порты.");
  EXPECT_EQ(records[1]["port"]["com"], 2);
  EXPECT_NE(records[1]["message"].get<std::string>().find("не найден"), std::string::npos);
  for (const auto& record : records) {
    EXPECT_EQ(record["outcome"], "error");
    EXPECT_EQ(record["exit_status"], 2);
    EXPECT_EQ(record["job"], "load-firmware");
    EXPECT_EQ(record["file"]["name"], rom);
  }
  // The first run named four ports and this one two, and the journal has a record for every port
  // of both.
  EXPECT_EQ(journalRecords().size(), 4u + 2u) << "both runs journalled, a record per port";
}

TEST_F(SeveralPorts, ASettingsFolderThatCannotTakeAFileRefusesTheRun) {
  for (int com : {1, 2}) startSim(com);
  // A regular file sits where COM2's settings folder would be made.
  std::ofstream(folder / "out" / "settings-COM2") << "in the way";
  const auto read = cli({"read-settings", "--port", "1,2", "--dir", (folder / "out").string(), "--wait", "20"});
  EXPECT_EQ(read.status, 2) << read.errors;
  EXPECT_NE(read.errors.find("Нельзя сохранить файл настроек в папку " + (folder / "out" / "settings-COM2").string()),
            std::string::npos)
      << read.errors;
  // The refused run still journals a record for each of its two ports.
  EXPECT_EQ(journalRecords().size(), 2u);
}

// A script's file may start with "-": after "--" it is the file, on every
// worker too. A name that is not UTF-8 keeps its bytes in the summary.
TEST_F(SeveralPorts, AFileNamedLikeAnOptionReachesEveryWorker) {
  // The name starts with "-" and holds the byte 0xFF, which is not valid UTF-8.
  const std::string name = "-f\xFFw.rom";
  makeRom(1, name);
  for (int com : {1, 2}) startSim(com);
  // cd makes the file name relative. "--" ends the options, so the name that follows is the file.
  auto run =
      cliAfter("cd '" + folder.path().string() + "'", {"load-firmware", "--port", "1,2", "--wait", "20", "--", name});
  ASSERT_EQ(run->wait(60s), 0) << run->errors() << run->output();
  const auto records = journalRecords();
  ASSERT_EQ(records.size(), 2u);
  for (const auto& record : records) {
    // A prefix test: the journalled name still starts with "-f".
    EXPECT_EQ(record["file"]["name"].get<std::string>().rfind("-f", 0), 0u);
    EXPECT_EQ(record["outcome"], "completed");
  }
  std::istringstream lines(run->output());
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  // The summary is a first row plus one row for each port.
  ASSERT_EQ(rows.size(), 3u) << run->output();
  for (int com : {1, 2}) {
    // The byte that is not UTF-8 shows as the text \xFF at the end of each port's row.
    EXPECT_TRUE(rows[com].ends_with("  -f\\xFFw.rom")) << rows[com];
  }
}

// The device that stores a byte wrongly fails the check on its port alone.
TEST_F(SeveralPorts, VerifyReachesEachWorker) {
  startSim(1);
  // Only the device on COM2 gets the fault.
  startSim(2, {"--fault", "corrupt@code=7"});
  // Reading COM1's settings first gives the settings file to write back.
  const auto read = cli({"read-settings", "--port", "1", "--dir", (folder / "out").string(), "--wait", "20"});
  ASSERT_EQ(read.status, 0) << read.errors;
  // The file's path runs from the first "/" of the output to the end of its first line.
  const std::string pset = read.output.substr(read.output.find('/'), read.output.find('\n') - read.output.find('/'));
  const auto write = cli({"write-settings", pset, "--port", "1,2", "--verify", "--wait", "20"});
  // One failed port makes the whole run exit with 1.
  EXPECT_EQ(write.status, 1) << write.errors;
  std::istringstream lines(write.output);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_GE(rows.size(), 3u) << write.output;
  EXPECT_NE(rows[1].find("успех"), std::string::npos) << rows[1];
  EXPECT_NE(rows[2].find("ошибка 1: Проверка записи не прошла: диапазон 1"), std::string::npos) << rows[2];
}

// SIGKILL mid-load: the parent writes the record the worker could not, and
// says what the port may hold and what to run again.
TEST_F(SeveralPorts, AWorkerKilledMidLoadIsJournalledWithAWarning) {
  const auto rom = makeRom(12);
  // The pace slows both devices enough that the load is still going when the worker is killed.
  for (int com : {1, 2}) startSim(com, {"--pace", "115200"});
  auto run = cliAfter(":", {"load-firmware", rom, "--port", "1,2", "--wait", "20"});
  // Both ports must have reached page 2 of 12 before the kill.
  waitForBoth(*run, "Загрузка прошивки... 17% страница 2/12");
  const auto workers = testing::WorkersOf(run->pid());
  ASSERT_EQ(workers.count(2), 1u);
  ::kill(workers.at(2), SIGKILL);
  // After a worker dies, the run waits for the other port and exits with 1.
  ASSERT_EQ(run->wait(60s), 1) << run->errors();

  std::istringstream lines(run->output());
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_GE(rows.size(), 3u) << run->output();
  EXPECT_NE(rows[1].find("успех"), std::string::npos) << rows[1];
  EXPECT_EQ(rows[2].rfind("COM2", 0), 0u) << rows[2];
  // The parent keeps the device type and version from the dead worker's earlier lines and shows
  // them on its row.
  EXPECT_NE(rows[2].find("0x2A 0x0104"), std::string::npos) << "the identity its lines told: " << rows[2];
  EXPECT_NE(rows[2].find("ошибка 137: Работа на COM2 оборвалась"), std::string::npos) << rows[2];
  EXPECT_NE(run->output().find("шаг 2 (загрузка прошивки) нужно выполнить заново на COM2"), std::string::npos)
      << run->output();

  const auto records = journalRecords();
  ASSERT_EQ(records.size(), 2u);
  // The order of the journal's records is not fixed, so COM2's record is picked by its port.
  const auto& lost = records[0]["port"]["com"] == 2 ? records[0] : records[1];
  EXPECT_EQ(lost["port"]["com"], 2);
  EXPECT_EQ(lost["job"], "load-firmware");
  EXPECT_EQ(lost["outcome"], "failed");
  // 137 is 128 plus SIGKILL (9).
  EXPECT_EQ(lost["exit_status"], 137);
  EXPECT_EQ(lost["device"]["type"], 0x2A);
  EXPECT_EQ(lost["device"]["version"], 0x0104);
  EXPECT_EQ(lost["file"]["name"], rom);
  // The file's SHA-256 is recorded as 64 hex characters.
  EXPECT_EQ(lost["file"]["sha256"].get<std::string>().size(), 64u);
  EXPECT_NE(lost["message"].get<std::string>().find("МК может содержать прошивку не полностью"), std::string::npos);
}

// An interrupted load keeps how far it got, in the journal and the summary.
TEST_F(SeveralPorts, AnInterruptedLoadKeepsHowFarItGot) {
  const auto rom = makeRom(40);
  for (int com : {1, 2}) startSim(com, {"--pace", "115200"});
  auto run = cliAfter(":", {"load-firmware", rom, "--port", "1,2", "--wait", "20"});
  // SIGINT is sent once both loads show 10%, well before the 40 pages are done.
  waitForBoth(*run, "Загрузка прошивки... 10%");
  run->signal(SIGINT);
  ASSERT_EQ(run->wait(60s), 1) << run->errors();
  const auto records = journalRecords();
  ASSERT_EQ(records.size(), 2u);
  for (const auto& record : records) {
    const std::string message = record["message"];
    EXPECT_EQ(message.rfind("Прервано. Прошивка загружена не полностью: запрограммировано страниц ", 0), 0u) << message;
    EXPECT_NE(message.find(" из 40."), std::string::npos) << message;
    EXPECT_EQ(record["outcome"], "interrupted");
    // Each port's full message is repeated under the table after a "COMn: " prefix.
    EXPECT_NE(run->output().find("COM" + std::to_string(record["port"]["com"].get<int>()) + ": " + message),
              std::string::npos)
        << "the whole message under the table: " << run->output();
    // The journalled pages done show in the summary as done/40.
    EXPECT_NE(run->output().find(std::to_string(record["progress"]["done"].get<int>()) + "/40"), std::string::npos);
  }
}

// One adapter pulled mid-load: that port fails at once, the other carries
// on to its end, and the table and the journal name the disconnection.
TEST_F(SeveralPorts, AnAdapterPulledOnOnePortLeavesTheOtherToFinish) {
  const auto rom = makeRom(6);
  startSim(1, {"--pace", "115200"});
  // COM2's device drops off partway through the load, while COM1 carries on to its end.
  startSim(2, {"--pace", "115200", "--unplug-after", std::to_string(1 + 65 * 2 + 5)});
  const auto run = cli({"load-firmware", rom, "--port", "1,2", "--wait", "20"});
  EXPECT_EQ(run.status, 1) << run.errors;
  std::istringstream lines(run.output);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_GE(rows.size(), 3u) << run.output;
  EXPECT_NE(rows[1].find("успех"), std::string::npos) << rows[1];
  EXPECT_NE(rows[1].find("6/6"), std::string::npos) << rows[1];
  EXPECT_EQ(rows[2].rfind("COM2", 0), 0u) << rows[2];
  EXPECT_NE(rows[2].find("ошибка 1: Адаптер COM2 отключён"), std::string::npos) << rows[2];
  // COM2's row keeps how many of the six pages it had programmed.
  EXPECT_NE(rows[2].find("2/6"), std::string::npos) << rows[2];
  EXPECT_NE(run.output.find("выполните шаг 2 заново"), std::string::npos) << run.output;

  const auto records = journalRecords();
  ASSERT_EQ(records.size(), 2u);
  for (const auto& record : records) {
    const bool pulled = record["port"]["com"] == 2;
    EXPECT_EQ(record["outcome"], pulled ? "failed" : "completed") << record.dump();
    // value() gives false when the key is absent, so the completed port passes without a
    // "disconnected" field.
    EXPECT_EQ(record["port"].value("disconnected", false), pulled) << record.dump();
  }
}

}  // namespace
}  // namespace vortaboot::cli
