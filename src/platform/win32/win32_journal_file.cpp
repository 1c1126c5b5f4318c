#include <windows.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>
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
// that they never block a reader, and so that a write that failed halfway
// can be cut off before anyone appends after it. Windows itself appends
// each write whole; the lock keeps that true on systems that only emulate
// it, as Wine does. One that does not get its turn soon appends anyway,
// and then never cuts anything.
class AppendTurn {
 public:
  explicit AppendTurn(HANDLE file) : file_(file) {
    using namespace std::chrono_literals;
    const auto giveUp = std::chrono::steady_clock::now() + 2s;
    while (!tryTake() && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(5ms);
  }
  ~AppendTurn() {
    if (taken_) ::UnlockFileEx(file_, 0, 1, kFarAway, &where_);
  }
  AppendTurn(const AppendTurn&) = delete;
  AppendTurn& operator=(const AppendTurn&) = delete;
  bool taken() const { return taken_; }

 private:
  bool tryTake() {
    taken_ = ::LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, kFarAway, &where_) != 0;
    return taken_;
  }
  static constexpr DWORD kFarAway = 0x7fffffff;  // the high half of the offset
  HANDLE file_;
  OVERLAPPED where_{0, 0, {{0, kFarAway}}, nullptr};
  bool taken_ = false;
};

std::int64_t SizeOf(HANDLE file) {
  LARGE_INTEGER size{};
  return ::GetFileSizeEx(file, &size) ? size.QuadPart : -1;
}

OVERLAPPED At(std::int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

bool SameFile(HANDLE one, HANDLE other) {
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  return ::GetFileInformationByHandle(one, &a) && ::GetFileInformationByHandle(other, &b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class Win32Journal : public AppendableJournal {
 public:
  Win32Journal(const fs::path& path, HANDLE file) : path_(path), file_(file), turn_(file) {}

  bool endsWithLineFeed() override {
    const std::int64_t size = SizeOf(file_.get());
    if (size == 0) return true;
    if (size < 0) return false;
    OVERLAPPED at = At(size - 1);
    char last = 0;
    DWORD got = 0;
    return ::ReadFile(file_.get(), &last, 1, &got, &at) && got == 1 && last == '\n';
  }

  std::size_t append(std::string_view bytes, std::string& problem) override {
    sizeBefore_ = SizeOf(file_.get());
    DWORD written = 0;
    if (!::WriteFile(file_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      problem = win32::SystemMessage(::GetLastError());
    } else if (written < bytes.size()) {
      problem = "записана только часть строки";
    }
    return written;
  }

  // The handle appends only; cutting takes one that may write, to the same file.
  bool takeBack(std::size_t bytes) override {
    if (!turn_.taken() || sizeBefore_ < 0) return false;
    if (SizeOf(file_.get()) != sizeBefore_ + static_cast<std::int64_t>(bytes)) return false;
    win32::Handle writer(::CreateFileW(path_.c_str(), FILE_WRITE_DATA, kShareAll, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!writer.valid() || !SameFile(writer.get(), file_.get())) return false;
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = sizeBefore_;
    return ::SetFileInformationByHandle(writer.get(), FileEndOfFileInfo, &end, sizeof end) != 0;
  }

 private:
  fs::path path_;
  win32::Handle file_;
  AppendTurn turn_;
  std::int64_t sizeBefore_ = -1;
};

FileError ReadAtMost(HANDLE file, std::size_t maxBytes, std::string& text) {
  std::vector<char> chunk(65536);
  while (text.size() < maxBytes) {
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min(chunk.size(), maxBytes - text.size()));
    if (!::ReadFile(file, chunk.data(), wanted, &got, nullptr)) return win32::LastFileError();
    if (got == 0) break;
    text.append(chunk.data(), got);
  }
  return {};
}

}  // namespace

fs::path JournalFile() {
  const fs::path local = AbsoluteFromEnvironment(L"LOCALAPPDATA");
  if (local.empty()) return {};
  return local / L"vortaboot" / L"journal.jsonl";
}

std::unique_ptr<AppendableJournal> OpenJournalForAppend(const fs::path& file, std::string& problem) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  if (error) {
    problem = error.message();
    return nullptr;
  }
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end of
  // the file as one piece, whoever else appends at the same time. The link
  // itself is opened, never what it points to.
  win32::Handle journal(::CreateFileW(file.c_str(), FILE_READ_DATA | FILE_APPEND_DATA | SYNCHRONIZE, kShareAll, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!journal.valid()) {
    problem = win32::SystemMessage(::GetLastError());
    return nullptr;
  }
  if (!IsPlainFile(journal.get())) {
    problem = "это не обычный файл";
    return nullptr;
  }
  return std::make_unique<Win32Journal>(file, journal.release());
}

// A folder is told apart before opening; a link, a pipe or a device is
// refused once opened as itself, never read through.
JournalEnd ReadJournalEnd(const fs::path& file, std::uintmax_t maxBytes) {
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return {{}, false, win32::LastFileError()};
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {{}, false, {FileProblem::IsFolder, {}}};
  win32::Handle journal(::CreateFileW(file.c_str(), FILE_READ_DATA | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!journal.valid()) return {{}, false, win32::LastFileError()};
  if (!IsPlainFile(journal.get())) return {{}, false, {FileProblem::NotRegularFile, {}}};
  const std::int64_t size = SizeOf(journal.get());
  if (size < 0) return {{}, false, win32::LastFileError()};
  JournalEnd end;
  end.cut = static_cast<std::uintmax_t>(size) > maxBytes;
  LARGE_INTEGER start{};
  start.QuadPart = end.cut ? size - static_cast<std::int64_t>(maxBytes) : 0;
  if (!::SetFilePointerEx(journal.get(), start, nullptr, FILE_BEGIN)) return {{}, false, win32::LastFileError()};
  end.error = ReadAtMost(journal.get(), static_cast<std::size_t>(maxBytes), end.text);
  if (end.error) end.text.clear();
  return end;
}

}  // namespace vortaboot::platform
