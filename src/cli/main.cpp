// vortaboot-cli: the three device jobs, one command each.

#include <iostream>

#include "cli/command_line.h"
#include "cli/exit_codes.h"
#include "cli/info_command.h"
#include "cli/job_command.h"
#include "cli/journal_command.h"
#include "cli/ports_command.h"
#include "cli/station_command.h"
#include "link/qv_rs_base.h"
#include "platform/journal_file.h"
#include "platform/terminal.h"
#include "version.h"

using namespace vortaboot::cli;

namespace {

// Help, Version, Info and Ports always return kSuccess. Any verb without its own case falls to the
// default and is run as a device job.
int run(const CommandLine& line) {
  switch (line.verb) {
    case Verb::Help:
      std::cout << HelpText();
      return kSuccess;
    case Verb::Version:
      std::cout << "vortaboot-cli " << vortaboot::kVersion << "\n";
      return kSuccess;
    case Verb::Info:
      PrintFileInfo(line.file, std::cout);
      return kSuccess;
    case Verb::Journal:
      return PrintJournal(line, vortaboot::platform::JournalFile(), std::cout, std::cerr);
    case Verb::Ports: {
      const auto ports = vortaboot::platform::ListPorts(*vortaboot::platform::makeSystemPortProvider(),
                                                        vortaboot::link::TQV_RS_Base::kPortCount);
      // With --json, the list is one JSON array; otherwise it is one text line per port.
      line.json ? PrintPortsJson(ports, std::cout) : PrintPorts(ports, std::cout);
      return kSuccess;
    }
    case Verb::Station:
      return RunStation(line, *vortaboot::platform::makeSystemPortProvider(), std::cout, std::cerr);
    default:
      return RunJobCommand(line, *vortaboot::platform::makeSystemPortProvider(), std::cout, std::cerr);
  }
}

// A result nobody could read is no success: a closed or full standard output
// turns a zero status into a failure.
int withOutputChecked(int status) {
  // Flushing first makes a failed buffered write show in the stream's state before it is tested.
  std::cout.flush();
  if (std::cout) return status;
  std::cerr << "vortaboot-cli: не удалось записать в стандартный вывод\n";
  // A failure status is kept as it is, since it already tells what went wrong.
  return status == kSuccess ? kJobFailed : status;
}

}  // namespace

// The standard streams are held and the console set to UTF-8 before anything is printed. Only
// UsageError is caught here: it prints usage and returns kUsage, and the output check is skipped
// on that path.
int main(int argc, char** argv) {
  vortaboot::platform::HoldClosedStandardStreams();
  vortaboot::platform::UseUtf8Console();
  try {
    return withOutputChecked(run(ParseCommandLine(vortaboot::platform::ProgramArguments(argc, argv))));
  } catch (const UsageError& error) {
    PrintUsageError(std::cerr, error.what());
    return kUsage;
  }
}
