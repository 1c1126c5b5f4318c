#include "cli/upgrade_command.h"

#include <vector>

#include "cli/exit_codes.h"
#include "operations/input_files.h"
#include "operations/journal.h"
#include "operations/settings_file_error.h"

namespace vortaboot::cli {
namespace {

constexpr const char* kStepNames[] = {"сохранение настроек", "загрузка прошивки", "запись и проверка настроек"};

std::string stepTitle(int step) {
  return "Шаг " + std::to_string(step) + " из 3: " + kStepNames[step - 1];
}

// What the finishing command needs to reach the same device the same way.
std::string portOptions(const CommandLine& line, int portNumber) {
  std::string options = line.port || !line.portDevice.empty() ? " --port " + std::to_string(portNumber) : "";
  if (line.portType != CommandLine{}.portType) options += std::string(" --line ") + LineName(line.portType);
  return options;
}

// What the user runs to finish after step 2 or 3 failed.
std::string finishingCommand(int failedStep, const CommandLine& line, int portNumber, const std::string& saved) {
  const std::string port = portOptions(line, portNumber);
  const std::string write = "vortaboot-cli write-settings " + saved + port;
  if (failedStep == 3) return write;
  return "vortaboot-cli load-firmware " + line.file.string() + port + ", затем " + write;
}

void printJson(std::ostream& out, const std::vector<operations::JobRecord>& steps, int status,
               const std::string& saved) {
  nlohmann::json summary{{"job", "upgrade"},
                         {"exit_status", status},
                         {"outcome", status == kSuccess ? "completed" : "failed"},
                         {"settings_file", saved},
                         {"steps", nlohmann::json::array()}};
  for (const auto& step : steps) summary["steps"].push_back(operations::ToJson(step));
  out << summary.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n' << std::flush;
}

}  // namespace

int RunUpgrade(JobSession& session, const CommandLine& line, JobInput firmware, std::ostream& out) {
  std::vector<operations::JobRecord> steps;
  TerminalHost& host = session.host();
  const auto runStep = [&](int step, Verb job, JobInput input) {
    host.note(stepTitle(step));
    steps.emplace_back();
    return session.run(job, std::move(input), steps.back(), false);
  };
  int status = runStep(1, Verb::ReadSettings, {});
  const std::string saved = status == kSuccess ? steps.back().fileName : "";
  for (int step = 2; step <= 3 && status == kSuccess; ++step) {
    try {
      status = step == 2 ? runStep(2, Verb::LoadFirmware, std::move(firmware))
                         : runStep(3, Verb::WriteSettings, {saved, std::nullopt, operations::LoadSettingsFile(saved)});
    } catch (const operations::SettingsFileError& error) {
      host.showError(error.what());  // the file just saved could not be read back
      status = kJobFailed;
    }
    if (status != kSuccess) {
      host.showError("Шаг " + std::to_string(step) + " из 3 (" + kStepNames[step - 1] +
                     ") не выполнен. Сохранённые настройки целы, они в файле " + saved +
                     ". Чтобы закончить: " + finishingCommand(step, line, session.portNumber(), saved));
    }
  }
  if (line.json) {
    printJson(out, steps, status, saved);
  } else if (status == kSuccess) {
    out << "Обновление окончено: прошивка " << line.file.string() << " загружена, настройки из " << saved
        << " записаны обратно и проверены.\n"
        << std::flush;
  }
  return status;
}

}  // namespace vortaboot::cli
