/*
 * Tries the platform lock named after the executable's file name, and keeps either the lock or the
 * failure text.
 */
#include "app/instance_guard.h"

namespace vortaboot::app {

InstanceGuard::InstanceGuard(const std::filesystem::path& executablePath, const std::filesystem::path& lockFolder) {
  auto attempt = platform::TryLockInstance(lockFolder, executablePath.filename().string());
  lock_ = std::move(attempt.lock);
  failure_ = std::move(attempt.failure);
}

}  // namespace vortaboot::app
