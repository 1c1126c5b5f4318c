// What the window costs while it runs a job: step 1 against the simulated
// device on COM1, with every box answered at once. Prints the job's wall
// time and the processor time the whole program took meanwhile.
//
//   vortaboot-window-job-bench FOLDER   (the program's folder: its settings
//   file, configuration and lock go there)

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "app/config_file_location.h"
#include "app/qt/main_form.h"
#include "app/settings_folder.h"
#include "operations/read_settings_job.h"
#include "platform/clock.h"
#include "platform/priority.h"
#include "scripted_dialogs.h"

int main(int argc, char* argv[]) {
  using namespace vortaboot;
  if (argc != 2) {
    std::cerr << "usage: vortaboot-window-job-bench FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  QApplication application(argc, argv);
  auto ports = platform::makeSystemPortProvider();
  testing::ScriptedDialogs dialogs;
  app::TMainForm form({*ports, platform::systemClock(), platform::systemPriority(), dialogs, folder / "vortaboot",
                       folder, folder / "locks", operations::CurrentLocalTime, app::SystemSettingsFolders()});
  if (!form.ShowAsOnlyInstance()) return 1;
  QTimer::singleShot(0, [&] {
    const auto started = std::chrono::steady_clock::now();
    const std::clock_t cpuBefore = std::clock();
    form.findChild<QPushButton*>("bGetParams")->click();
    const double cpu = static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "job_wall_s " << wall << "\njob_cpu_percent " << 100 * cpu / wall << "\nboxes";
    for (const auto& text : dialogs.informations) std::cout << " [" << text << "]";
    for (const auto& text : dialogs.errors) std::cout << " [" << text << "]";
    std::cout << "\n";
    QApplication::quit();
  });
  return QApplication::exec();
}
