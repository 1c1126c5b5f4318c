#include <windows.h>

#include "platform/priority.h"

namespace vortaboot::platform {
namespace {

// The process priority is its priority class; the thread's its priority
// within the class. Without the privilege for the real-time class the
// system may refuse it, or quietly grant the high class instead.
class Win32Priority : public Priority {
 public:
  Saved current() override {
    Saved saved;
    saved.process = static_cast<int>(::GetPriorityClass(::GetCurrentProcess()));
    saved.threadPriority = ::GetThreadPriority(::GetCurrentThread());
    return saved;
  }

  void raiseToRealtime() override {
    const HANDLE process = ::GetCurrentProcess();
    if (!::SetPriorityClass(process, REALTIME_PRIORITY_CLASS)) ::SetPriorityClass(process, HIGH_PRIORITY_CLASS);
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  }

  void restore(const Saved& saved) override {
    if (saved.threadPriority != THREAD_PRIORITY_ERROR_RETURN) {
      ::SetThreadPriority(::GetCurrentThread(), saved.threadPriority);
    }
    if (saved.process != 0) ::SetPriorityClass(::GetCurrentProcess(), static_cast<DWORD>(saved.process));
  }
};

}  // namespace

Priority& systemPriority() {
  static Win32Priority priority;
  return priority;
}

}  // namespace vortaboot::platform
