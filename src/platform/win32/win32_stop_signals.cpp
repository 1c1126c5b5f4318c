#include <windows.h>

#include <atomic>

#include "platform/stop_signals.h"

namespace vortaboot::platform {
namespace {

// What a POSIX shell reports for a program that SIGINT ended, so that both
// builds end a stopped job with the same status.
constexpr int kInterruptedStatus = 128 + 2;

std::atomic<int> stops{0};

// Ctrl+C and Ctrl+Break ask to stop, as SIGINT and SIGTERM do on POSIX.
// Runs on a thread the system starts for the event; the count stops at 2.
BOOL WINAPI CountStopEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  int seen = stops.load();
  while (seen < 2 && !stops.compare_exchange_weak(seen, seen + 1)) {
  }
  return TRUE;
}

}  // namespace

void catchStopSignals() { ::SetConsoleCtrlHandler(CountStopEvent, TRUE); }

bool stopRequested() { return stops.load() > 0; }

int stopCount() { return stops.load(); }

int stopExitStatus() { return stops.load() == 0 ? 0 : kInterruptedStatus; }

}  // namespace vortaboot::platform
