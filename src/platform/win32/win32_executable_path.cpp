/*
 * Returns the running program's full path, empty on failure, growing the buffer until
 * GetModuleFileNameW fits.
 */
#include <windows.h>

#include <vector>

#include "platform/executable_path.h"

namespace vortaboot::platform {

std::filesystem::path executablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0) return {};
    // A length equal to the buffer size means the name was cut short, so the buffer doubles.
    if (length < size) return std::filesystem::path(std::wstring(buffer.data(), length));
    if (buffer.size() >= 32768) return {};  // the longest path the system has
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace vortaboot::platform
