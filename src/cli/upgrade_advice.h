#pragma once
// What a failed upgrade leaves to do, and the command that does it, written
// so the user's shell takes every file name whole.

#include <string>

#include "cli/command_line.h"

namespace vortaboot::cli {

// "сохранение настроек", ...: the name of step 1, 2 or 3.
const char* UpgradeStepName(int step);

struct UpgradeFailure {
  int step = 0;               // the step that failed, 1 to 3
  bool imageRefused = false;  // its device may not get the image: nothing was written to it
  std::string savedFile;      // step 1's settings file; empty when step 1 failed
};

// Empty when there is nothing to add to the step's own message: step 1 failed
// for a reason of its own, and nothing was changed.
std::string UpgradeAdvice(const UpgradeFailure& failure, const CommandLine& line, int portNumber);

}  // namespace vortaboot::cli
