#pragma once
// Simulated devices on several COM ports, in a folder of the test's own that
// also keeps the journal: the rig of the tests that run the command line
// against many ports at once.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "child_process.h"
#include "temp_folder.h"

namespace vortaboot::testing {

// The worker processes of `parent`, by the port each was given. Every
// thread's children are looked at: each station slot starts its own.
inline std::map<int, int> WorkersOf(int parent) {
  std::map<int, int> workers;
  std::vector<int> pids;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(parent) + "/task")) {
    std::ifstream children(task.path() / "children");
    for (int pid = 0; children >> pid;) pids.push_back(pid);
  }
  for (int pid : pids) {
    std::ifstream command("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> words;
    for (std::string word; std::getline(command, word, '\0');) words.push_back(word);
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
      if (words[i] == "--port") workers[std::stoi(words[i + 1])] = pid;
    }
  }
  return workers;
}

class SimulatedPorts : public ::testing::Test {
 protected:
  SimulatedPorts() {
    for (const char* sub : {"ports", "out", "state"}) std::filesystem::create_directory(folder / sub);
  }
  ~SimulatedPorts() override {
    for (auto& [com, sim] : sims) {
      sim->signal(SIGTERM);
      sim->wait(std::chrono::seconds(5));
    }
  }

  std::map<std::string, std::string> environment() const {
    return {{"VORTABOOT_PORTS", (folder / "ports").string()}, {"XDG_STATE_HOME", (folder / "state").string()}};
  }
  std::filesystem::path settingsOf(int com) const { return folder / ("settings" + std::to_string(com) + ".bin"); }

  // A device on COMcom, its memory in the folder; returns once the COM link
  // is made.
  void startSim(int com, std::vector<std::string> options = {}) {
    options.insert(options.end(), {"--com", std::to_string(com), "--settings", settingsOf(com).string(), "--program",
                                   (folder / ("program" + std::to_string(com) + ".bin")).string()});
    sims[com] = std::make_unique<ChildProcess>(VORTABOOT_SIM_PATH, options, environment());
    if (!sims[com]->readLine(std::chrono::seconds(5))) ADD_FAILURE() << sims[com]->errors();
  }
  std::string makeRom(int pages, const std::string& name = "image.rom") {
    const auto rom = (folder / name).string();
    EXPECT_EQ(RunToEnd(VORTABOOT_SIM_PATH, {"--make-rom", rom, "--pages", std::to_string(pages)}).status, 0);
    return rom;
  }
  std::vector<nlohmann::json> journalRecords() const {
    std::vector<nlohmann::json> records;
    std::ifstream in(folder / "state" / "vortaboot" / "journal.jsonl");
    for (std::string line; std::getline(in, line);) records.push_back(nlohmann::json::parse(line));
    return records;
  }

  TempFolder folder;
  std::map<int, std::unique_ptr<ChildProcess>> sims;
};

}  // namespace vortaboot::testing
