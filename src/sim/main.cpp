// vortaboot-sim: a simulated boot loader device on a pseudo-terminal,
// registered as a COM port, for trying the program out without hardware.

#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include "platform/posix/port_map.h"
#include "sim/firmware_rom.h"
#include "sim/help_text.h"
#include "sim/line_server.h"
#include "sim/memory_files.h"
#include "sim/port_registration.h"
#include "platform/pseudo_terminal.h"
#include "platform/stop_signals.h"
#include "sim/sim_options.h"
#include "version.h"

using namespace vortaboot::sim;

namespace {

// Exit code for a failure while running; kUsage is for a bad command line.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

void writeRom(const SimOptions& options) {
  const RomRequest& rom = *options.makeRom;
  // The image is built from the page count, the device identity and the base address given on the
  // command line.
  const Bytes image = makeFirmwareImage(rom.pages, options.device.identity, rom.base);
  std::ofstream out(rom.file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  out.close();
  // The stream is checked after close, so a failure while flushing is also reported.
  if (!out) throw MemoryFileError("не удалось записать " + rom.file);
}

void loadMemories(const SimOptions& options, BootDevice& device) {
  // A memory is loaded only when a file was named for it; otherwise it keeps what BootDevice
  // starts with.
  if (!options.settingsFile.empty()) loadSettings(options.settingsFile, device.settings);
  if (!options.programFile.empty()) loadProgram(options.programFile, device.program);
}

void saveMemories(const SimOptions& options, const BootDevice& device) {
  // Called at the end of runSimulator, so changes the host made during the session carry over to
  // the next run that names the same files.
  if (!options.settingsFile.empty()) saveSettings(options.settingsFile, device.settings);
  if (!options.programFile.empty()) saveProgram(options.programFile, device.program);
}

std::unique_ptr<std::ofstream> openLog(const std::string& file) {
  if (file.empty()) return nullptr;
  // The log is truncated, so each run starts a fresh one.
  auto out = std::make_unique<std::ofstream>(file, std::ios::trunc);
  if (!*out) throw MemoryFileError("не удалось открыть журнал " + file);
  return out;
}

// Serves on a new terminal registered as COMn until stopped, or, when
// `unplugAfter` is given, until a request follows that many; the terminal
// is then closed and the link removed, as a pulled cable leaves the host.
// True when unplugged.
bool servePlugged(const SimOptions& options, BootDevice& device, FrameLog* log,
                  std::optional<std::uint32_t> unplugAfter) {
  vortaboot::platform::PseudoTerminal terminal;
  const auto folder = vortaboot::platform::portLocationsFromEnvironment().portsFolder;
  // Declared after `terminal`, so it is destroyed first: the COM link is removed before the
  // terminal closes.
  PortRegistration registration(folder, options.comNumber, terminal.slaveName());
  std::cout << "vortaboot-sim: COM" << options.comNumber << " -> " << terminal.slaveName() << std::endl;

  std::optional<std::chrono::steady_clock::duration> away;
  if (options.leaveAfterJobSeconds) {
    // Fractional seconds are converted to the clock's ticks, so 0.5 becomes 500 ms.
    away = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(*options.leaveAfterJobSeconds));
  }
  // Behaviour fields in order: echo, pace, adapter, unplug limit, away time.
  LineServer server(terminal, device, {options.echo, options.paceBaud, options.adapter, unplugAfter, away}, log);
  server.serveUntil(vortaboot::platform::stopRequested);
  return server.unplugged();
}

// False when stopped first.
bool sleepUnlessStopped(std::chrono::steady_clock::duration span) {
  // Polls every 20 ms, so a stop request ends the sleep promptly.
  const auto end = std::chrono::steady_clock::now() + span;
  while (!vortaboot::platform::stopRequested()) {
    if (std::chrono::steady_clock::now() >= end) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

int runSimulator(const SimOptions& options) {
  // Stop handling is set up before anything that loops, so every loop below can see a stop
  // request.
  vortaboot::platform::catchStopSignals();
  BootDevice device(options.device);
  loadMemories(options, device);
  const auto logFile = openLog(options.logFile);
  const auto start = std::chrono::steady_clock::now();
  // logFile is declared first, so the stream outlives the FrameLog that writes to it.
  std::optional<FrameLog> log;
  if (logFile) log.emplace(*logFile, start);

  // Only an unplug returns true; a stop goes straight on to saving.
  if (servePlugged(options, device, log ? &*log : nullptr, options.unplugAfter)) {
    std::cout << "vortaboot-sim: COM" << options.comNumber << " отключён" << std::endl;
    const auto replug = options.replugAfterSeconds;
    if (replug && sleepUnlessStopped(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(*replug)))) {
      // The second session has no unplug limit and ends only on a stop request.
      servePlugged(options, device, log ? &*log : nullptr, std::nullopt);
    } else {
      // Without a replug, or when stopped during the replug wait, this stays unplugged until
      // stopped. The span is halved so adding it to now() does not overflow, and when a stop is
      // already pending the call returns at once.
      sleepUnlessStopped(std::chrono::steady_clock::duration::max() / 2);
    }
  }
  // Reached on every normal end, whether the cable was pulled or not.
  saveMemories(options, device);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  SimOptions options;
  try {
    // argv[0], the program name, is skipped.
    options = parseSimOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const OptionError& error) {
    std::cerr << "vortaboot-sim: " << error.what() << "\nПодробнее: vortaboot-sim --help\n";
    // A usage error gets exit code 2 and a pointer to --help; failures below get kFailed.
    return kUsage;
  }
  try {
    if (options.help) {
      std::cout << simHelpText();
    } else if (options.version) {
      std::cout << "vortaboot-sim " << vortaboot::kVersion << "\n";
    } else if (options.makeRom) {
      writeRom(options);
    } else {
      return runSimulator(options);
    }
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "vortaboot-sim: " << error.what() << "\n";
    return kFailed;
  }
}
