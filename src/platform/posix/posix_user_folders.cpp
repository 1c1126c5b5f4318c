#include <cstdlib>

#include "platform/user_folders.h"

namespace vortaboot::platform {
namespace {

namespace fs = std::filesystem;

fs::path AbsoluteFolderFrom(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || !fs::path(value).is_absolute()) return {};
  return value;
}

}  // namespace

fs::path UserConfigFolder() {
  fs::path base = AbsoluteFolderFrom("XDG_CONFIG_HOME");
  if (base.empty()) {
    const fs::path home = AbsoluteFolderFrom("HOME");
    if (home.empty()) return {};
    base = home / ".config";
  }
  return base / "vortaboot";
}

}  // namespace vortaboot::platform
