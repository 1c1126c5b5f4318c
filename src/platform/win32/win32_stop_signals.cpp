#include <windows.h>

#include <atomic>

#include "platform/stop_signals.h"

namespace vortaboot::platform {
namespace {

// The exit statuses a shell gives for SIGINT and SIGHUP, so that scripts
// see the same on both systems.
constexpr int kInterruptStatus = 128 + 2;
constexpr int kHangUpStatus = 128 + 1;

std::atomic<int> count{0};
std::atomic<int> firstStatus{0};

// Runs on a thread the system starts for the event. Closing the console
// ends the process once the handler returns; the count lets the work see
// it before that.
BOOL WINAPI NoteStop(DWORD event) {
  int status = 0;
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) status = kInterruptStatus;
  if (event == CTRL_CLOSE_EVENT) status = kHangUpStatus;
  if (status == 0) return FALSE;
  int expected = 0;
  firstStatus.compare_exchange_strong(expected, status);
  int seen = count.load();
  while (seen < 2 && !count.compare_exchange_weak(seen, seen + 1)) {
  }
  return TRUE;
}

}  // namespace

void catchStopSignals() { ::SetConsoleCtrlHandler(NoteStop, TRUE); }

bool stopRequested() { return count.load() != 0; }

int stopCount() { return count.load(); }

int stopExitStatus() { return firstStatus.load(); }

}  // namespace vortaboot::platform
