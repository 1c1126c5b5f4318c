#include <windows.h>

#include <array>
#include <atomic>
#include <thread>

#include "platform/stop_signals.h"
#include "platform/win32/win32_stop_event.h"

namespace vortaboot::platform {
namespace {

std::atomic<int> count{0};
std::array<std::atomic<StopKind>, 2> kinds{StopKind::Interrupt, StopKind::Interrupt};

// The exit statuses a shell gives for SIGINT, SIGHUP and SIGTERM, so that
// scripts see the same on both systems.
int statusOf(StopKind kind) {
  switch (kind) {
    case StopKind::HangUp:
      return 128 + 1;
    case StopKind::Terminate:
      return 128 + 15;
    default:
      return 128 + 2;
  }
}

// Counts the stop, then wakes whatever waits for the port, whatever the
// stop's source: the console or the parent's events.
void noteStop(StopKind kind) {
  int seen = count.load();
  while (seen < 2) {
    // The slot is taken before it is counted; two stops at once may both
    // write it, either kind is then right.
    kinds[seen].store(kind);
    if (count.compare_exchange_weak(seen, seen + 1)) break;
  }
  ::SetEvent(win32::StopWakeEvent());
}

// Runs on a thread the system starts for the event. Closing the console
// ends the process once the handler returns: a moment's grace lets the
// work see the stop first, and a parent pass it on to its workers, which
// have no console to close.
BOOL WINAPI NoteConsoleStop(DWORD event) {
  constexpr DWORD kGraceMs = 500;
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    noteStop(StopKind::Interrupt);
  } else if (event == CTRL_CLOSE_EVENT) {
    noteStop(StopKind::HangUp);
    ::Sleep(kGraceMs);
  } else {
    return FALSE;
  }
  return TRUE;
}

// Started as a worker: each time the parent sets one of the events counts
// as a stop of its kind. The events exist only when a parent made them for
// this process.
void WatchParentStops() {
  std::array<HANDLE, std::size(win32::kStopKinds)> events{};
  for (std::size_t i = 0; i < events.size(); ++i) {
    events[i] =
        ::OpenEventW(SYNCHRONIZE, FALSE, win32::StopEventName(::GetCurrentProcessId(), win32::kStopKinds[i]).c_str());
    if (events[i] == nullptr) return;
  }
  std::thread([events] {
    for (;;) {
      const DWORD which = ::WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, INFINITE);
      if (which >= WAIT_OBJECT_0 + events.size()) return;
      noteStop(win32::kStopKinds[which - WAIT_OBJECT_0]);
    }
  }).detach();
}

}  // namespace

HANDLE win32::StopWakeEvent() {
  static const HANDLE event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  return event;
}

void catchStopSignals() {
  ::SetConsoleCtrlHandler(NoteConsoleStop, TRUE);
  WatchParentStops();
}

bool stopRequested() { return count.load() != 0; }

int stopCount() { return count.load(); }

StopKind stopKind(int index) { return kinds[index == 0 ? 0 : 1].load(); }

int stopExitStatus() { return count.load() == 0 ? 0 : statusOf(kinds[0].load()); }

}  // namespace vortaboot::platform
