// The desktop program: one main window, unless a copy of the program runs
// already.

#include <QApplication>
#include <iostream>

#include "app/command_line_answer.h"
#include "app/qt/desktop_program.h"

int main(int argc, char* argv[]) {
  if (const auto answer = vortaboot::app::CommandLineAnswer({argv + 1, argv + argc})) {
    std::cout << *answer;
    return 0;
  }
  QApplication application(argc, argv);
  vortaboot::app::DesktopProgram program;
  if (!program.Show()) return 0;
  return QApplication::exec();
}
