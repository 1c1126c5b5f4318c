#include "cli/job_command.h"

#include <string>

#include "cli/exit_codes.h"
#include "cli/job_session.h"
#include "cli/several_ports.h"
#include "cli/upgrade_command.h"
#include "link/qv_rs232.h"
#include "operations/file_bytes.h"
#include "operations/firmware_image.h"
#include "operations/range_table.h"
#include "operations/settings_file.h"
#include "operations/settings_file_error.h"
#include "platform/stop_signals.h"

namespace vortaboot::cli {
namespace {

// Files are refused before the port is opened, so nothing is asked of the
// device for a file that could never be used.
void checkFileBeforehand(const CommandLine& line) {
  if (line.verb == Verb::ReadSettings) return;
  const auto bytes = operations::ReadFileBytes(line.file);
  if (!bytes) throw UsageError("не удалось прочитать файл " + line.file.string());
  try {
    if (line.verb == Verb::WriteSettings) {
      operations::TableVersion(operations::TakeSettingsFileApart(*bytes).settingsData);
    } else {
      operations::FirmwareImage{*bytes};
    }
  } catch (const operations::FirmwareImageError& error) {
    throw UsageError(error.what());
  } catch (const operations::SettingsFileError& error) {
    throw UsageError(error.what());
  }
}

void checkFolderBeforehand(const CommandLine& line) {
  if (line.verb != Verb::ReadSettings && line.verb != Verb::Upgrade) return;
  std::error_code error;
  if (!std::filesystem::is_directory(line.folder, error)) {
    throw UsageError("папки " + line.folder.string() + " нет; укажите существующую папку в --dir");
  }
}

}  // namespace

int RunJobCommand(const CommandLine& line, platform::PortProvider& ports, std::ostream& out,
                  std::ostream& err) {
  checkFileBeforehand(line);
  checkFolderBeforehand(line);
  if (line.allPorts || line.ports.size() > 1) return RunOnSeveralPorts(line, ports, out, err);
  platform::catchStopSignals();
  JobSession session(line, ports, out, err);
  if (!session.choosePort()) return kJobFailed;
  if (line.verb == Verb::Upgrade) return RunUpgrade(session, line, out);
  operations::JobRecord record;
  return session.run(line.verb, line.file, record, line.json);
}

void PrintPorts(platform::PortProvider& ports, std::ostream& out) {
  bool any = false;
  for (int n = 1; n <= link::TQV_RS::kPortCount; ++n) {
    const std::string device = ports.deviceName(n);
    if (device.empty()) continue;
    any = true;
    out << "COM" << n << '\t' << device << (ports.probe(n) ? "" : "\t(не найден или не последовательный порт)") << '\n';
  }
  if (!any) out << "COM-порты не найдены.\n";
}

}  // namespace vortaboot::cli
