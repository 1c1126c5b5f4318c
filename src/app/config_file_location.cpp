#include "app/config_file_location.h"

#include <cstdint>
#include <system_error>

#include "platform/new_file.h"
#include "platform/regular_file.h"
#include "platform/user_folders.h"
#include "platform/utf8_path.h"

namespace vortaboot::app {
namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kNewFileText[] = {' ', '\r', '\n'};

bool Exists(const fs::path& file) {
  std::error_code error;
  return fs::exists(file, error);
}

// Made under a name of its own, then given the file's name only while that
// is free, so a file that appears meanwhile is kept.
bool CreateNewFile(const fs::path& file) {
  const platform::NewFile made =
      platform::WriteTemporaryFile(file.parent_path(), platform::Utf8Of(file.filename()) + ".", kNewFileText);
  if (made.error) return false;
  const platform::FileError moved = platform::MoveWithoutReplacing(made.path, file);
  if (!moved) return true;
  std::error_code error;
  fs::remove(made.path, error);
  return moved.problem == platform::FileProblem::AlreadyExists && Exists(file);
}

// A file the user cannot write (one left by a run as another user, say)
// would lose every setting at each close; it counts as no file.
bool FileIsReady(const fs::path& file) {
  const platform::FileError error = platform::CheckWritableRegularFile(file);
  if (!error) return true;
  return error.problem == platform::FileProblem::NotFound && CreateNewFile(file);
}

bool FolderIsReady(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  return !error && fs::is_directory(folder, error);
}

}  // namespace

fs::path FallbackConfigFolder() { return platform::UserConfigFolder(); }

fs::path PrepareConfigFile(const fs::path& executablePath, const fs::path& fallbackFolder) {
  if (!executablePath.has_filename()) {
    throw ConfigFileError("Не удалось определить путь к программе: файл конфигурации не найден.");
  }
  const fs::path besideExecutable = fs::path(executablePath).replace_extension(".ini");
  if (FileIsReady(besideExecutable)) return besideExecutable;
  if (!fallbackFolder.empty()) {
    const fs::path inFallback = fallbackFolder / besideExecutable.filename();
    if (FolderIsReady(fallbackFolder) && FileIsReady(inFallback)) return inFallback;
  }
  // Still read, and its writes reported, when there is nothing better.
  if (Exists(besideExecutable)) return besideExecutable;
  throw ConfigFileError("Не удалось создать файл конфигурации ни рядом с программой (" +
                        platform::Utf8Of(besideExecutable) + "), ни в папке настроек пользователя (" +
                        (fallbackFolder.empty() ? std::string("не задана") : platform::Utf8Of(fallbackFolder)) + ").");
}

}  // namespace vortaboot::app
