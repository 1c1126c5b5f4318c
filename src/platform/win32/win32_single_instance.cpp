#include <windows.h>

#include "platform/single_instance.h"
#include "platform/win32/wide_text.h"

namespace vortaboot::platform {
namespace {

// The system closes the handle, and drops the name with its last handle,
// when the process ends however it ends.
class MutexInstanceLock : public InstanceLock {
 public:
  explicit MutexInstanceLock(HANDLE mutex) : mutex_(mutex) {}
  ~MutexInstanceLock() override { ::CloseHandle(mutex_); }
  MutexInstanceLock(const MutexInstanceLock&) = delete;
  MutexInstanceLock& operator=(const MutexInstanceLock&) = delete;

 private:
  HANDLE mutex_;
};

}  // namespace

// Named mutexes live in the session's namespace: no folder is involved.
std::filesystem::path InstanceLockFolder() { return {}; }

InstanceLockAttempt TryLockInstance(const std::filesystem::path&, const std::string& name) {
  InstanceLockAttempt attempt;
  const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, win32::Widen(name).c_str());
  const DWORD error = ::GetLastError();
  if (mutex == nullptr) {
    attempt.heldElsewhere = error == ERROR_ACCESS_DENIED;  // made by another user's copy
    if (!attempt.heldElsewhere) attempt.failure = name + ": " + win32::SystemMessage(error);
    return attempt;
  }
  if (error == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(mutex);
    attempt.heldElsewhere = true;
    return attempt;
  }
  attempt.lock = std::make_unique<MutexInstanceLock>(mutex);
  return attempt;
}

}  // namespace vortaboot::platform
