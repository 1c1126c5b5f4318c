#include <windows.h>

#include <atomic>
#include <thread>

#include "platform/stop_signals.h"
#include "platform/win32/win32_stop_event.h"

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
  ::SetEvent(win32::StopWakeEvent());
  return TRUE;
}

// Started as a worker: each time the parent sets the event counts as one
// Ctrl+C. The event exists only when a parent made it for this process.
void WatchParentStops() {
  const HANDLE event = ::OpenEventW(SYNCHRONIZE, FALSE, win32::StopEventName(::GetCurrentProcessId()).c_str());
  if (event == nullptr) return;
  std::thread([event] {
    while (::WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0) NoteStop(CTRL_C_EVENT);
  }).detach();
}

}  // namespace

HANDLE win32::StopWakeEvent() {
  static const HANDLE event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  return event;
}

void catchStopSignals() {
  ::SetConsoleCtrlHandler(NoteStop, TRUE);
  WatchParentStops();
}

bool stopRequested() { return count.load() != 0; }

int stopCount() { return count.load(); }

int stopExitStatus() { return firstStatus.load(); }

}  // namespace vortaboot::platform
