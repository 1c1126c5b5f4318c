#include <windows.h>
// windows.h names its own ReplaceFile, which would rename ours.
#undef ReplaceFile

#include "platform/new_file.h"
#include "platform/replace_file.h"
#include "platform/win32/wide_text.h"

namespace vortaboot::platform {

// The new bytes go to a file of their own beside the target, made afresh
// (never through whatever has its name already), which then takes the
// target's place in one step, written through to the disk.
std::string ReplaceFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  std::filesystem::path temporary = file;
  temporary += L".partial";
  const NewFileResult made = WriteNewFile(temporary, bytes);
  if (made.existed) return "временный файл " + win32::Narrow(temporary.native()) + " уже существует";
  if (!made.created) return made.failure;
  if (::MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return "";
  }
  const std::string problem = win32::SystemMessage(::GetLastError());
  ::DeleteFileW(temporary.c_str());
  return problem;
}

}  // namespace vortaboot::platform
