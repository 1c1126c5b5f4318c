/*
 * Runs the device jobs from the command line. RunJobCommand first resolves ports named by adapter
 * identity and has PrepareJobInput load and check the job's files. Any UsageError from those
 * steps, or from choosing the port, becomes a refused job that is still kept. Several ports go to
 * RunOnSeveralPorts; a single port gets a JobSession that chooses it and runs the job, with
 * upgrade handed to RunUpgrade.
 */
#include "cli/job_command.h"

#include <string>

#include "cli/exit_codes.h"
#include "cli/job_session.h"
#include "cli/refused_job.h"
#include "cli/port_choice.h"
#include "cli/several_ports.h"
#include "cli/upgrade_command.h"
#include "link/link_messages.h"
#include "link/qv_rs232.h"
#include "operations/firmware_image.h"
#include "operations/input_files.h"
#include "operations/new_settings_file.h"
#include "operations/settings_file_error.h"
#include "platform/stop_signals.h"

namespace vortaboot::cli {
namespace {

void requireSettingsFolder(const CommandLine& line) {
  // Any problem text becomes the UsageError's message.
  if (const auto problem = operations::SettingsFolderProblem(line.folder)) throw UsageError(*problem);
}

JobInput firmwareInput(const CommandLine& line, std::ostream& err) {
  operations::FirmwareFile firmware = operations::LoadFirmwareFile(line.file);
  // A warning does not refuse the file: it goes to `err`, and the image is still used.
  if (firmware.warning) err << *firmware.warning << '\n';
  return {line.file, std::move(firmware.image), std::nullopt};
}

}  // namespace

// Files and folders are refused before the port is opened, so nothing is
// asked of the device, and nobody power-cycles it, for a file that could
// never be used or saved.
JobInput PrepareJobInput(const CommandLine& line, std::ostream& err) {
  try {
    switch (line.verb) {
      case Verb::ReadSettings:
        requireSettingsFolder(line);
        // Read-settings needs no input file, only a usable folder, so the input stays empty.
        return {};
      case Verb::LoadFirmware:
        return firmwareInput(line, err);
      case Verb::Upgrade:
        // Upgrade checks the folder as read-settings does, then loads the image.
        requireSettingsFolder(line);
        return firmwareInput(line, err);
      default:
        // Any other verb is treated as writing settings and loads a settings file.
        return {line.file, std::nullopt, operations::LoadSettingsFile(line.file)};
    }
  } catch (const operations::FirmwareImageError& error) {
    throw UsageError(error.what());
  } catch (const operations::SettingsFileError& error) {
    throw UsageError(error.what());
  }
}

namespace {

// Told as any command-line error is, and kept as a failed job.
int refuse(const CommandLine& line, const UsageError& error, std::ostream& out, std::ostream& err) {
  PrintUsageError(err, error.what());
  return KeepRefusedJob(line, error.what(), operations::JobOutcome::Refused, out, err);
}

}  // namespace

int RunJobCommand(const CommandLine& asGiven, platform::PortProvider& ports, std::ostream& out, std::ostream& err) {
  JobInput input;
  // A copy, because resolving identities replaces the port fields; if resolving throws, the
  // refusal is kept with the line as given.
  CommandLine line = asGiven;
  try {
    if (!asGiven.portIdentities.empty()) {
      // Identities are matched only among the first kPortCount ports.
      line = WithIdentitiesResolved(asGiven, platform::ListPorts(ports, link::TQV_RS::kPortCount));
    }
    input = PrepareJobInput(line, err);
  } catch (const UsageError& error) {
    return refuse(line, error, out, err);
  }
  if (line.allPorts || line.ports.size() > 1) return RunOnSeveralPorts(line, input, ports, out, err);
  // Caught only on the single-port path, before the session starts choosing, so a stop that comes
  // while waiting for the port is seen.
  platform::catchStopSignals();
  JobSession session(line, ports, out, err);
  try {
    switch (session.choosePort()) {
      case PortChoice::Chosen:
        break;
      case PortChoice::NoFreePort:
        // Each way of not getting a port is still kept as a refused job, with its own outcome. The
        // link has already shown the no-free-port message.
        return KeepRefusedJob(line, link::message::kNoFreePort, operations::JobOutcome::NoFreePort, out, err);
      case PortChoice::NeverAppeared:
        return KeepRefusedJob(line, session.portWaitMessage(), operations::JobOutcome::WaitExpired, out, err);
      case PortChoice::Interrupted:
        return KeepRefusedJob(line, session.portWaitMessage(), operations::JobOutcome::Interrupted, out, err);
    }
  } catch (const UsageError& error) {
    return refuse(line, error, out, err);
  }
  if (line.verb == Verb::Upgrade) return RunUpgrade(session, line, std::move(input), out);
  // Filled in by run, but not used further here.
  operations::JobRecord record;
  return session.run(line.verb, std::move(input), record, line.json);
}

}  // namespace vortaboot::cli
