/*
 * Checks the text UpgradeAdvice gives after a failed upgrade, built from the failed step, the flag
 * for a device that refused the image, the saved settings file and the parsed command line. The
 * advice repeats the port and line options, so the finishing commands reach the same device the
 * same way, and it ends with write-settings --verify. Expected file names pass through the
 * platform's shell quoting, so the expected text holds whatever quoting that shell needs.
 */
#include "cli/upgrade_advice.h"

#include <gtest/gtest.h>

#include "platform/shell_quote.h"

namespace vortaboot::cli {
namespace {

// Each file name as the shell of this system needs it; the quoting itself is
// tested with that shell in tests/platform.
std::string Q(const std::string& file) { return platform::ShellQuoted(file); }

// The space in this name makes quoting matter in the expected commands.
const std::string kSaved = "out dir/2024_12_04_09_05.pset";

// Step 2 advises load-firmware and then write-settings, while step 3 advises write-settings alone.
// The default line rs485 is left out, and "--line=x" becomes "--line x". A port given as a device
// path is replaced by the number 7 passed in, while a command with no --port gets none. A file
// name beginning with "-" follows "--". A refused device leaves nothing to finish, and a plain
// step 1 failure gives empty advice.
TEST(UpgradeAdvice, IsTheWholeCommandThatFinishesOnTheSameDeviceTheSameWay) {
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    UpgradeFailure failure;
    std::string advice;
  } cases[] = {
      {"step 2, a port and a line named",
       {"upgrade", "my fw.rom", "--port", "7", "--line", "rs232"},
       {2, false, kSaved},
       "Шаг 2 из 3 (загрузка прошивки) не выполнен. Сохранённые настройки целы, они в файле " + kSaved +
           ". Чтобы закончить: vortaboot-cli load-firmware " + Q("my fw.rom") +
           " --port 7 --line rs232, затем "
           "vortaboot-cli write-settings " +
           Q(kSaved) + " --port 7 --line rs232 --verify"},
      {"step 3, the line without echo, the port found",
       {"upgrade", "fw.rom", "--line=rs485-no-echo"},
       {3, false, kSaved},
       "Шаг 3 из 3 (запись и проверка настроек) не выполнен. Сохранённые настройки целы, они в файле " + kSaved +
           ". Чтобы закончить: vortaboot-cli write-settings " + Q(kSaved) + " --line rs485-no-echo --verify"},
      {"step 3, the port named by its device, the default line",
       {"upgrade", "fw.rom", "--port", "/dev/ttyUSB0", "--line", "rs485"},
       {3, false, "a.pset"},
       "Шаг 3 из 3 (запись и проверка настроек) не выполнен. Сохранённые настройки целы, они в файле a.pset. "
       "Чтобы закончить: vortaboot-cli write-settings a.pset --port 7 --verify"},
      {"a file name that looks like an option",
       {"upgrade", "--port", "7", "--", "-fw.rom"},
       {2, false, "a.pset"},
       "Шаг 2 из 3 (загрузка прошивки) не выполнен. Сохранённые настройки целы, они в файле a.pset. "
       "Чтобы закончить: vortaboot-cli load-firmware --port 7 -- " +
           Q("-fw.rom") +
           ", затем "
           "vortaboot-cli write-settings a.pset --port 7 --verify"},
      {"step 2 refused the device: nothing was written",
       {"upgrade", "fw.rom", "--port", "7"},
       {2, true, "a.pset"},
       "Шаг 2 из 3 (загрузка прошивки) не выполнен: прошивка fw.rom не подходит к этому МК, он не изменён. "
       "Заканчивать нечего; сохранённые настройки в файле a.pset."},
      {"step 1 refused the device: nothing was read",
       {"upgrade", "fw.rom", "--port", "7"},
       {1, true, ""},
       "Шаг 1 из 3 (сохранение настроек) не выполнен: прошивка fw.rom не подходит к этому МК. "
       "Ничего не считано и не изменено, заканчивать нечего."},
      {"step 1 failed for a reason of its own", {"upgrade", "fw.rom"}, {1, false, ""}, ""},
  };
  for (const auto& c : cases) {
    // The 7 is the COM number the job used; it appears in the advice only where the command line
    // named a port.
    EXPECT_EQ(UpgradeAdvice(c.failure, ParseCommandLine(c.arguments), 7), c.advice) << c.name;
  }
}

}  // namespace
}  // namespace vortaboot::cli
