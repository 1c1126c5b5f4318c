#include <windows.h>

#include "platform/new_file.h"
#include "platform/win32/wide_text.h"

namespace vortaboot::platform {

NewFileResult WriteNewFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  NewFileResult result;
  const HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    result.existed = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    if (!result.existed) result.failure = win32::SystemMessage(error);
    return result;
  }
  DWORD written = 0;
  const BOOL wrote = ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  const DWORD writeError = ::GetLastError();
  const BOOL closed = ::CloseHandle(handle);
  if (wrote && closed && written == bytes.size()) {
    result.created = true;
    return result;
  }
  result.failure = win32::SystemMessage(wrote ? ::GetLastError() : writeError);
  ::DeleteFileW(file.c_str());
  return result;
}

}  // namespace vortaboot::platform
