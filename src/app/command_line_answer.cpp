/*
 * Answers --help or -h with a fixed Russian usage text and --version with the program name and
 * kVersion. It does nothing else with the arguments.
 */
#include "app/command_line_answer.h"

#include "version.h"

namespace vortaboot::app {
namespace {

std::string helpText() {
  return R"(vortaboot: окно обслуживания устройства через его загрузчик (шаги 1-3).

  vortaboot            открыть окно
  vortaboot --version  показать версию
  vortaboot --help     эта справка

Файлы настроек сохраняются рядом с программой, если в её папку можно писать,
иначе в папку документов пользователя, подпапку vortaboot (без неё - ~/vortaboot).
Командная строка для тех же шагов: vortaboot-cli --help.
)";
}

}  // namespace

std::optional<std::string> CommandLineAnswer(const std::vector<std::string>& arguments) {
  // Help is searched first over all arguments, so "--version --help" prints the help.
  for (const auto& argument : arguments) {
    if (argument == "--help" || argument == "-h") return helpText();
  }
  for (const auto& argument : arguments) {
    if (argument == "--version") return std::string("vortaboot ") + kVersion + "\n";
  }
  return std::nullopt;
}

}  // namespace vortaboot::app
