#pragma once
// A worker has no console of its own to receive Ctrl+C from: its parent
// asks it to stop through an event named after the worker's process id.

#include <windows.h>

#include <string>

namespace vortaboot::platform::win32 {

inline std::wstring StopEventName(DWORD processId) {
  return L"Local\\vortaboot-stop-" + std::to_wstring(processId);
}

// Set at every stop, whatever its source; a wait on it ends at the next
// stop or at once for one it has not seen yet (auto-reset).
HANDLE StopWakeEvent();

}  // namespace vortaboot::platform::win32
