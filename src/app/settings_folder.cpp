/*
 * Picks and makes the folder that settings files go to. The per-user folder is built from the
 * documents folder, or else the home folder. The executable's folder wins when it is writable or
 * when no per-user folder exists. MakeSettingsFolder then makes sure the chosen folder exists
 * before anything is saved there.
 */
#include "app/settings_folder.h"

#include <system_error>

#include "platform/utf8_path.h"

namespace vortaboot::app {

namespace fs = std::filesystem;

fs::path PerUserSettingsFolder(const platform::UserFolders& folders) {
  if (!folders.documents.empty()) return folders.documents / "vortaboot";
  if (!folders.home.empty()) return folders.home / "vortaboot";
  return {};
}

SettingsFolders SystemSettingsFolders() {
  return {PerUserSettingsFolder(platform::userFolders()), platform::folderWritable};
}

fs::path ChooseSettingsFolder(const fs::path& executableFolder, const SettingsFolders& folders) {
  // The writability test only runs when a per-user folder exists.
  if (folders.perUser.empty() || folders.writable(executableFolder)) return executableFolder;
  return folders.perUser;
}

std::string MakeSettingsFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  // is_directory also catches a path that exists but is a file; when that happens without an error
  // code, the fixed reason text is used instead of a system message.
  if (!error && fs::is_directory(folder, error)) return "";
  const std::string reason = error ? error.message() : "это не папка";
  return "Не удалось создать папку для файлов настроек " + platform::Utf8Of(folder) + ": " + reason;
}

}  // namespace vortaboot::app
