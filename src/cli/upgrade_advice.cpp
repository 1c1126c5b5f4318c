/*
 * Builds the extra message for a failed upgrade: which of the three steps failed, whether the
 * image refused the device, where the saved settings are, and the commands that finish the work.
 * finishingCommand repeats the user's port and line options and quotes file names with
 * ShellQuoted, so the printed command can be pasted into the shell.
 */
#include "cli/upgrade_advice.h"

#include "platform/shell_quote.h"
#include "platform/utf8_path.h"

namespace vortaboot::cli {
namespace {

std::string stepFailed(int step) {
  // E.g. step 2 gives "Шаг 2 из 3 (загрузка прошивки) не выполнен".
  return "Шаг " + std::to_string(step) + " из 3 (" + UpgradeStepName(step) + ") не выполнен";
}

// What the finishing command needs to reach the same device the same way.
std::string portOptions(const CommandLine& line, int portNumber) {
  // The port is repeated only when the user named one, by number or by device; the line type is
  // repeated only when it differs from a default CommandLine's.
  std::string options = line.port || !line.portDevice.empty() ? " --port " + std::to_string(portNumber) : "";
  if (line.portType != CommandLine{}.portType) options += std::string(" --line ") + LineName(line.portType);
  return options;
}

// A command as the user's shell takes it; a file name that looks like an
// option comes after "--".
std::string command(const char* verb, const std::string& file, const std::string& options) {
  const std::string quoted = platform::ShellQuoted(file);
  // The options must come before "--", because everything after it is taken as a file name.
  if (file.starts_with('-')) return std::string("vortaboot-cli ") + verb + options + " -- " + quoted;
  return std::string("vortaboot-cli ") + verb + " " + quoted + options;
}

// After step 2 or 3; the settings are read back, as step 3 does.
std::string finishingCommand(int failedStep, const CommandLine& line, int portNumber, const std::string& saved) {
  const std::string port = portOptions(line, portNumber);
  const std::string write = command("write-settings", saved, port + " --verify");
  // If step 3 failed, the firmware is already loaded and only the settings need writing; if step 2
  // failed, the firmware is loaded first.
  if (failedStep == 3) return write;
  return command("load-firmware", platform::Utf8Of(line.file), port) + ", затем " + write;
}

}  // namespace

const char* UpgradeStepName(int step) {
  constexpr const char* kNames[] = {"сохранение настроек", "загрузка прошивки", "запись и проверка настроек"};
  // step must be 1 to 3; it indexes the array from 0.
  return kNames[step - 1];
}

std::string UpgradeAdvice(const UpgradeFailure& failure, const CommandLine& line, int portNumber) {
  const std::string notForThisDevice = ": прошивка " + platform::Utf8Of(line.file) + " не подходит к этому МК";
  if (failure.step == 1) {
    // A step 1 failure for any other reason adds nothing to the step's own message.
    if (!failure.imageRefused) return "";
    return stepFailed(1) + notForThisDevice + ". Ничего не считано и не изменено, заканчивать нечего.";
  }
  if (failure.step == 2 && failure.imageRefused) {
    return stepFailed(2) + notForThisDevice + ", он не изменён. Заканчивать нечего; сохранённые настройки в файле " +
           failure.savedFile + ".";
  }
  // Reached for step 2 when the image was not refused, and for step 3; both have a saved settings
  // file to name.
  return stepFailed(failure.step) + ". Сохранённые настройки целы, они в файле " + failure.savedFile +
         ". Чтобы закончить: " + finishingCommand(failure.step, line, portNumber, failure.savedFile);
}

}  // namespace vortaboot::cli
