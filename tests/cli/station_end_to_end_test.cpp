// A production station against simulated devices on several ports:
// devices put on and taken off at their own times, one left in its boot
// loader, one that fails, an adapter pulled out, and the two stops.

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <thread>
#include <nlohmann/json.hpp>

#include "child_process.h"
#include "simulated_ports.h"

namespace vortaboot::cli {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::RunToEnd;

const std::string kCli = VORTABOOT_CLI_PATH;
const std::string kSchemaChecker = VORTABOOT_SOURCE_DIR "/tests/support/check_json_schema.py";
const std::string kEventSchema = VORTABOOT_SOURCE_DIR "/docs/schemas/station-event.schema.json";

struct Station : testing::SimulatedPorts {
  std::unique_ptr<ChildProcess> station(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "station");
    return std::make_unique<ChildProcess>(kCli, arguments, environment());
  }
  // Reads the station's lines until one holds `line`; false when it does not
  // come within `limit`. Every line read is kept in `seen`.
  bool waitForLine(ChildProcess& run, const std::string& line, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      const auto next =
          run.readLine(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
      if (!next) return false;
      seen.push_back(*next);
      if (next->find(line) != std::string::npos) return true;
    }
    return false;
  }
  // Reads on until `count` lines held `line` in all.
  bool waitForCount(ChildProcess& run, const std::string& line, std::size_t count) {
    while (countSeen(line) < count) {
      if (!waitForLine(run, line)) return false;
    }
    return true;
  }
  std::size_t countSeen(const std::string& start) const {
    return std::count_if(seen.begin(), seen.end(),
                         [&](const std::string& l) { return l.find(start) != std::string::npos; });
  }
  std::string seenText() const {
    std::string text;
    for (const auto& line : seen) text += line + "\n";
    return text;
  }

  std::vector<std::string> seen;
};

// COM1: a device served, taken off, and the next one put on. COM2: a
// device that answers only later, fails, and stays in its boot loader: it
// is never served again. The counts say so, per slot and in all.
TEST_F(Station, DevicesComeAndGoEachServedOnceWithTheirCounts) {
  const auto rom = makeRom(1);
  startSim(1, {"--leave-after-job", "2.5"});
  startSim(2, {"--answer-after", "6", "--program-status", "1,0"});
  auto run = station({"load-firmware", rom, "--port", "1,2", "--gone", "1"});
  ASSERT_TRUE(waitForCount(*run, "[COM2] ошибка", 1)) << seenText() << run->errors();
  ASSERT_TRUE(waitForCount(*run, "[COM1] готово", 2)) << seenText() << run->errors();
  EXPECT_EQ(countSeen("[COM1] устройство снято"), 1u) << seenText();
  EXPECT_EQ(countSeen("[COM2] работает"), 1u) << "a device left in its boot loader is served once\n" << seenText();
  EXPECT_EQ(countSeen("[COM2] устройство снято"), 0u) << seenText();
  EXPECT_GE(countSeen("[COM2] ждёт устройство"), 1u) << "it answered only later\n" << seenText();
  run->signal(SIGINT);
  ASSERT_EQ(run->wait(15s), 1) << "a device failed\n" << run->output() << run->errors();
  const std::string out = run->output();
  for (const char* totals : {"COM1       2        0 ", "COM2       0        1 ", "Всего      2        1 "}) {
    EXPECT_NE(out.find(totals), std::string::npos) << totals << "\n" << out;
  }
  const auto records = journalRecords();
  ASSERT_EQ(records.size(), 3u);
  int completed = 0;
  for (const auto& record : records) completed += record["outcome"] == "completed";
  EXPECT_EQ(completed, 2);
}

// The adapter is pulled out during a job and plugged in again: the slot
// shows it removed, fails that device, and serves the next on the same slot.
TEST_F(Station, AnAdapterPulledOutComesBackAsTheSameSlot) {
  const auto rom = makeRom(2);
  startSim(1, {"--unplug-after", "4", "--replug-after", "5"});
  startSim(2, {"--leave-after-job", "30"});
  auto run = station({"load-firmware", rom, "--port", "1,2", "--gone", "1"});
  ASSERT_TRUE(waitForLine(*run, "[COM1] ошибка")) << seenText() << run->errors();
  ASSERT_TRUE(waitForLine(*run, "[COM1] отключён")) << seenText() << run->errors();
  ASSERT_TRUE(waitForLine(*run, "[COM1] готово")) << seenText() << run->errors();
  EXPECT_EQ(countSeen("[COM2] готово"), 1u) << "the other slot went on\n" << seenText();
  run->signal(SIGINT);
  ASSERT_EQ(run->wait(15s), 1) << run->errors();
  EXPECT_NE(run->output().find("COM1       1        1 "), std::string::npos) << run->output();
}

// A worker killed halfway: its slot shows the job failed, the station
// journals what the worker could not, and the other slot goes on.
TEST_F(Station, AWorkerThatDiesStaysOnItsRow) {
  const auto rom = makeRom(6);
  startSim(1, {"--pace", "19200"});  // about 11 s of load: the worker is there to be killed
  startSim(2);
  auto run = station({"load-firmware", rom, "--port", "1,2"});
  for (const char* working : {"[COM1] работает", "[COM2] работает"}) {
    if (!countSeen(working)) ASSERT_TRUE(waitForLine(*run, working)) << seenText();
  }
  auto workers = testing::WorkersOf(run->pid());
  for (int i = 0; i < 50 && !workers.count(1); ++i) {
    std::this_thread::sleep_for(100ms);
    workers = testing::WorkersOf(run->pid());
  }
  ASSERT_TRUE(workers.count(1)) << seenText();
  ::kill(workers.at(1), SIGKILL);
  ASSERT_TRUE(waitForLine(*run, "[COM1] ошибка")) << seenText() << run->errors();
  EXPECT_NE(seen.back().find("оборвалась"), std::string::npos) << seen.back();
  ASSERT_TRUE(waitForLine(*run, "[COM2] готово")) << seenText() << run->errors();
  run->signal(SIGINT);
  ASSERT_EQ(run->wait(15s), 1) << run->errors();
  const auto records = journalRecords();
  ASSERT_EQ(records.size(), 2u);
  const auto lost = std::find_if(records.begin(), records.end(), [](const auto& r) { return r["port"]["com"] == 1; });
  ASSERT_NE(lost, records.end());
  EXPECT_EQ((*lost)["outcome"], "failed");
  EXPECT_EQ((*lost)["exit_status"], 128 + SIGKILL);
}

// The first stop while two slots work and one waits: both jobs end as they
// would have, the waiting slot stops at once and never starts a job.
TEST_F(Station, AFirstStopLetsTheJobsUnderWayFinishAndStartsNoNewOne) {
  const auto rom = makeRom(3);
  startSim(1);
  startSim(2);
  startSim(3, {"--answer-after", "1000000"});
  auto run = station({"load-firmware", rom, "--port", "1,2,3"});
  ASSERT_TRUE(waitForLine(*run, "[COM3] ждёт устройство")) << seenText() << run->errors();
  for (const char* working : {"[COM1] работает", "[COM2] работает"}) {
    if (!countSeen(working)) ASSERT_TRUE(waitForLine(*run, working)) << seenText();
  }
  run->signal(SIGINT);
  ASSERT_EQ(run->wait(20s), 0) << run->output() << run->errors();
  const std::string out = run->output();
  for (const char* line : {"[COM1] готово", "[COM2] готово", "[COM3] остановлен", "Всего      2        0 "}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
  EXPECT_EQ(out.find("[COM3] работает"), std::string::npos) << out;
  EXPECT_EQ(journalRecords().size(), 2u) << "the waiting slot left no record";
}

// The second stop ends the jobs at their next safe point, long before the
// load would have ended, and each says how far it got.
TEST_F(Station, ASecondStopEndsEveryJobAtOnce) {
  const auto rom = makeRom(40);
  startSim(1);
  startSim(2);
  auto run = station({"load-firmware", rom, "--port", "1,2"});
  for (const char* working : {"[COM1] работает", "[COM2] работает"}) {
    if (!countSeen(working)) ASSERT_TRUE(waitForLine(*run, working)) << seenText();
  }
  std::this_thread::sleep_for(1500ms);
  run->signal(SIGINT);
  std::this_thread::sleep_for(300ms);
  run->signal(SIGINT);
  ASSERT_EQ(run->wait(10s), 1) << "40 pages take about a minute\n" << run->output() << run->errors();
  const auto records = journalRecords();
  ASSERT_EQ(records.size(), 2u) << run->output();
  for (const auto& record : records) {
    EXPECT_EQ(record["outcome"], "interrupted");
    EXPECT_NE(record["message"].get<std::string>().find("страниц"), std::string::npos) << record.dump();
  }
}

// Every line of --json is an event the schema describes, the last the totals.
TEST_F(Station, TheEventStreamFollowsItsSchema) {
  startSim(1, {"--leave-after-job", "30"});
  startSim(2, {"--answer-after", "1000000"});
  auto run = station({"read-settings", "--port", "1,2", "--dir", (folder / "out").string(), "--json"});
  ASSERT_TRUE(waitForLine(*run, R"("event":"passed")")) << seenText() << run->errors();
  ASSERT_TRUE(waitForLine(*run, R"("event":"taken-off")")) << seenText();
  run->signal(SIGINT);
  ASSERT_EQ(run->wait(15s), 0) << run->errors();
  const auto events = folder / "events.jsonl";
  std::ofstream(events) << run->output();
  const auto check = RunToEnd("/usr/bin/env", {"python3", kSchemaChecker, kEventSchema, events.string()});
  EXPECT_EQ(check.status, 0) << check.output << check.errors << run->output();
  std::vector<std::string> kinds;
  std::istringstream lines(run->output());
  for (std::string line; std::getline(lines, line);) kinds.push_back(nlohmann::json::parse(line)["event"]);
  ASSERT_FALSE(kinds.empty());
  EXPECT_EQ(kinds.back(), "totals");
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "passed"), 1);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "stopped"), 2);
  EXPECT_TRUE(std::filesystem::is_directory(folder / "out" / "settings-COM1"));
  EXPECT_FALSE(std::filesystem::is_empty(folder / "out" / "settings-COM1")) << "the settings file is kept there";
}

}  // namespace
}  // namespace vortaboot::cli
