#pragma once
// A worker has no console of its own to receive Ctrl+C from: its parent
// asks it to stop through events named after the worker's process id, one
// for each kind of stop, so that the worker ends as its parent was asked to.

#include <windows.h>

#include <string>

#include "platform/stop_signals.h"

namespace vortaboot::platform::win32 {

inline std::wstring StopEventName(DWORD processId, StopKind kind) {
  const wchar_t* kindName = kind == StopKind::HangUp ? L"hangup" : kind == StopKind::Terminate ? L"terminate" : L"stop";
  return L"Local\\vortaboot-" + std::wstring(kindName) + L"-" + std::to_wstring(processId);
}

inline constexpr StopKind kStopKinds[] = {StopKind::Interrupt, StopKind::HangUp, StopKind::Terminate};

// Set at every stop, whatever its source; a wait on it ends at the next
// stop or at once for one it has not seen yet (auto-reset).
HANDLE StopWakeEvent();

}  // namespace vortaboot::platform::win32
