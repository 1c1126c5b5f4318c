#include <windows.h>

#include <system_error>
#include <vector>

#include "platform/journal_file.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_file_error.h"

namespace vortaboot::platform {
namespace fs = std::filesystem;

namespace {

fs::path AbsoluteFromEnvironment(const wchar_t* variable) {
  const DWORD size = ::GetEnvironmentVariableW(variable, nullptr, 0);
  if (size == 0) return {};
  std::vector<wchar_t> value(size);
  const DWORD length = ::GetEnvironmentVariableW(variable, value.data(), size);
  if (length == 0 || length >= size) return {};
  const fs::path folder(std::wstring(value.data(), length));
  return folder.is_absolute() ? folder : fs::path();
}

// Only a plain file on a disk takes records: a link, a folder, a pipe or a
// device put in its place is refused, not written through.
bool IsPlainFile(HANDLE file) {
  if (::GetFileType(file) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(file, &information)) return false;
  return (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}

// Appenders take turns through a lock on one byte far past any record, so
// that they never block a reader. Windows itself appends each write whole;
// the lock keeps that true on systems that only emulate it, as Wine does.
class AppendTurn {
 public:
  explicit AppendTurn(HANDLE file) : file_(file) {
    taken_ = ::LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, kFarAway, &where_) != 0;
  }
  ~AppendTurn() {
    if (taken_) ::UnlockFileEx(file_, 0, 1, kFarAway, &where_);
  }

 private:
  static constexpr DWORD kFarAway = 0x7fffffff;  // the high half of the offset
  HANDLE file_;
  OVERLAPPED where_{0, 0, {{0, kFarAway}}, nullptr};
  bool taken_ = false;
};

}  // namespace

fs::path JournalFile() {
  const fs::path local = AbsoluteFromEnvironment(L"LOCALAPPDATA");
  if (local.empty()) return {};
  return local / L"vortaboot" / L"journal.jsonl";
}

std::string AppendLine(const fs::path& file, const std::string& line) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  if (error) return error.message();
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end of
  // the file as one piece, whoever else appends at the same time. The link
  // itself is opened, never what it points to.
  win32::Handle journal(::CreateFileW(file.c_str(), FILE_READ_DATA | FILE_APPEND_DATA | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!journal.valid()) return win32::SystemMessage(::GetLastError());
  if (!IsPlainFile(journal.get())) return "это не обычный файл";
  const AppendTurn turn(journal.get());
  DWORD written = 0;
  if (!::WriteFile(journal.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) {
    return win32::SystemMessage(::GetLastError());
  }
  if (written != line.size()) return "записана только часть строки";
  return "";
}

}  // namespace vortaboot::platform
