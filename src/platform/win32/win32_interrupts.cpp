#include <windows.h>

#include <atomic>

#include "platform/interrupts.h"

namespace vortaboot::platform {
namespace {

std::atomic<int> interrupts{0};

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI CountConsoleInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  int seen = interrupts.load();
  while (seen < 2 && !interrupts.compare_exchange_weak(seen, seen + 1)) {
  }
  return TRUE;
}

}  // namespace

void CountInterrupts() { ::SetConsoleCtrlHandler(CountConsoleInterrupt, TRUE); }

int InterruptCount() { return interrupts.load(); }

}  // namespace vortaboot::platform
