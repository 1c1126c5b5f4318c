#include <windows.h>

#include <vector>

#include "platform/user_folders.h"

namespace vortaboot::platform {

std::filesystem::path UserConfigFolder() {
  const DWORD size = ::GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
  if (size == 0) return {};
  std::vector<wchar_t> value(size);
  const DWORD length = ::GetEnvironmentVariableW(L"APPDATA", value.data(), size);
  if (length == 0 || length >= size) return {};
  const std::filesystem::path folder(std::wstring(value.data(), length));
  if (!folder.is_absolute()) return {};
  return folder / L"vortaboot";
}

}  // namespace vortaboot::platform
