/*
 * Finds the per-user folders on Windows and checks whether a folder takes new files. The
 * configuration folder comes from APPDATA, and the Documents and profile folders come from the
 * shell's known folders. Each lookup gives an empty path when the system cannot supply one, so
 * callers test for empty.
 */
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "platform/user_folders.h"

namespace vortaboot::platform {
namespace {

std::filesystem::path absoluteFromEnvironment(const wchar_t* variable) {
  // With no buffer the call returns the size needed, counting the terminating null; 0 means the
  // variable is unset.
  const DWORD size = ::GetEnvironmentVariableW(variable, nullptr, 0);
  if (size == 0) return {};
  std::vector<wchar_t> value(size);
  const DWORD length = ::GetEnvironmentVariableW(variable, value.data(), size);
  // A result at or above the buffer size means the value grew between the two calls, so it is
  // treated as absent.
  if (length == 0 || length >= size) return {};
  const std::filesystem::path folder(std::wstring(value.data(), length));
  // A relative value is refused so that the folder is never resolved against the current
  // directory.
  return folder.is_absolute() ? folder : std::filesystem::path{};
}

std::filesystem::path knownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::filesystem::path folder;
  // The shell requires its output to be freed whether or not the call succeeded.
  if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &path))) folder = path;
  ::CoTaskMemFree(path);
  return folder;
}

}  // namespace

std::filesystem::path UserConfigFolder() {
  const std::filesystem::path appData = absoluteFromEnvironment(L"APPDATA");
  // An unset APPDATA gives an empty path rather than a relative "vortaboot".
  return appData.empty() ? appData : appData / L"vortaboot";
}

UserFolders userFolders() { return {knownFolder(FOLDERID_Documents), knownFolder(FOLDERID_Profile)}; }

// The folder's attributes say nothing of its permissions (Program Files is
// not read-only, yet closed to users), so a file is made there and dropped.
bool folderWritable(const std::filesystem::path& folder) {
  // The process ID keeps two running copies from probing with the same name.
  const std::wstring probe =
      (folder / (L"vortaboot-probe-" + std::to_wstring(::GetCurrentProcessId()) + L".tmp")).wstring();
  const HANDLE handle = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  // CREATE_NEW fails rather than reuse an existing file, and any failure, a missing folder
  // included, counts as not writable.
  if (handle == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(handle);
  return true;
}

}  // namespace vortaboot::platform
