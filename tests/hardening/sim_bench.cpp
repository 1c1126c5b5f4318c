/*
 * Runs the command-line program against a simulator process of its own, inside a temporary folder
 * with its own ports and output subfolders. environment() gives both child processes that ports
 * folder and a private state folder, so they meet on the same port and nothing reaches the user's
 * state. startSim keeps the simulator's memories and log as files in the bench folder, which tests
 * read back after stopSim. deviceAnswers runs the program's link code inside the test process
 * against the same ports.
 */
#include "sim_bench.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <sstream>

#include "link/boot_commands.h"
#include "link/link_error.h"
#include "link/qv_rs232.h"
#include "operations/job_link.h"
#include "recording_ui.h"

namespace vortaboot::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kSim = VORTABOOT_SIM_PATH;
const std::string kCli = VORTABOOT_CLI_PATH;

// Only whole lines match, so "done" does not match a line "done." or "done now". A last line
// without a trailing newline is still compared.
bool HasLine(const std::string& text, const std::string& line) {
  std::istringstream lines(text);
  std::string each;
  while (std::getline(lines, each)) {
    if (each == line) return true;
  }
  return false;
}

// Reads four bytes as little-endian, so {0x00, 0x08, 0x01, 0x00} gives 0x00010800. The top byte is
// cast first so that a value of 0x80 or more is shifted as unsigned and does not overflow int.
std::uint32_t LongAt(const Bytes& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

}  // namespace

bool CliRun::saysOnOutput(const std::string& text) const { return HasLine(output, text); }
bool CliRun::saysOnErrors(const std::string& text) const { return HasLine(errors, text); }

// ports_ and out_ are built from folder_, so folder_ must stay declared before them in the class.
SimBench::SimBench() : ports_(folder_ / "ports"), out_(folder_ / "out") {
  fs::create_directory(ports_);
  fs::create_directory(out_);
}

SimBench::~SimBench() {
  // A simulator still running here is killed rather than stopped, so it does not save its
  // memories.
  if (sim_) killSim();
}

std::map<std::string, std::string> SimBench::environment() const {
  // The journal goes to the bench's own folder, never the user's.
  return {{"VORTABOOT_PORTS", ports_.string()}, {"XDG_STATE_HOME", path("state").string()}};
}

void SimBench::startSim(const std::vector<std::string>& options) {
  std::vector<std::string> arguments = options;
  arguments.insert(arguments.end(), {"--settings", path("settings.bin").string(), "--program",
                                     path("program.bin").string(), "--log", path("sim.log").string()});
  sim_ = std::make_unique<SimulatorProcess>(kSim, arguments, environment());
  // On failure the ASSERT returns with sim_ still set, and the destructor then kills the process.
  ASSERT_TRUE(sim_->ready() && sim_->ready()->com == 1) << sim_->errors();
}

void SimBench::stopSim() {
  EXPECT_EQ(sim_->stop(), 0) << sim_->errors();
  sim_.reset();
}

void SimBench::killSim() {
  sim_->signal(SIGKILL);
  // Reaps the killed process, giving up after five seconds.
  sim_->wait(5s);
  sim_.reset();
}

CliRun SimBench::cli(const std::vector<std::string>& arguments, std::chrono::milliseconds limit) const {
  const auto start = std::chrono::steady_clock::now();
  const Finished finished = RunToEnd(kCli, arguments, environment(), limit);
  // The time covers starting the process as well as running it.
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  return {finished.status, finished.output, finished.errors, took};
}

CliRun SimBench::shell(const std::string& script, std::chrono::milliseconds limit) const {
  auto variables = environment();
  variables["CLI"] = kCli;
  const auto start = std::chrono::steady_clock::now();
  const Finished finished = RunToEnd("/bin/bash", {"-c", script}, variables, limit);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  return {finished.status, finished.output, finished.errors, took};
}

std::unique_ptr<ChildProcess> SimBench::startCli(const std::vector<std::string>& arguments) const {
  return std::make_unique<ChildProcess>(kCli, arguments, environment());
}

bool SimBench::deviceAnswers() const {
  ::setenv("VORTABOOT_PORTS", ports_.c_str(), 1);
  const auto ports = platform::makeSystemPortProvider();
  RecordingUi ui;
  RecordingPriority priority;
  link::TQV_RS rs({*ports, platform::systemClock(), priority, ui});
  operations::SetUpLinkForJobs(rs, 2);
  rs.SetPortOpen(true);
  try {
    rs.Command(link::BootAddress, link::Identify);
    return true;
  } catch (const link::LinkError&) {
    return false;
  }
}

fs::path SimBench::makeRom(int pages, const std::string& version) const {
  const fs::path rom = path("image.rom");
  const auto made =
      RunToEnd(kSim, {"--make-rom", rom.string(), "--pages", std::to_string(pages), "--device-version", version});
  EXPECT_EQ(made.status, 0) << made.errors;
  return rom;
}

fs::path SimBench::writeFile(const std::string& name, const Bytes& bytes) const {
  const fs::path file = path(name);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return file;
}

// A missing file gives empty bytes rather than an error.
Bytes SimBench::deviceSettings() const { return testing::ReadFileBytes(path("settings.bin")).value_or(Bytes{}); }

std::vector<ProgrammedPage> SimBench::devicePages() const {
  const Bytes file = testing::ReadFileBytes(path("program.bin")).value_or(Bytes{});
  std::vector<ProgrammedPage> pages;
  // Each record is a 4-byte address followed by 2048 bytes, and a trailing partial record is
  // dropped. For example, a 4104-byte file gives two pages, at offsets 0 and 2052.
  for (std::size_t at = 0; at + 4 + 2048 <= file.size(); at += 4 + 2048) {
    pages.push_back({LongAt(file, at), Bytes(file.begin() + at + 4, file.begin() + at + 4 + 2048)});
  }
  return pages;
}

std::vector<fs::path> SimBench::outputFiles() const {
  std::vector<fs::path> files;
  // The order of the entries is unspecified, so callers should not rely on it.
  for (const auto& entry : fs::directory_iterator(out_)) files.push_back(entry.path());
  return files;
}

std::vector<std::string> SimBench::simLog() const {
  std::ifstream log(path("sim.log"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}

}  // namespace vortaboot::testing
