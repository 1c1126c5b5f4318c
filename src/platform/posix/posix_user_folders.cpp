/*
 * Finds the user's config and documents folders from the XDG environment variables and HOME,
 * falling back to the user-dirs.dirs file for the documents folder. A path taken from the
 * environment counts only when it is absolute. userFolders reads at most 64 KiB of that file, and
 * documentsFolderFromUserDirs parses the text line by line.
 */
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/posix/user_dirs_file.h"
#include "platform/user_folders.h"

namespace vortaboot::platform {
namespace {

namespace fs = std::filesystem;

fs::path AbsoluteFolderFrom(const char* variable) {
  const char* value = std::getenv(variable);
  // A relative value is treated as unset rather than resolved against the working directory.
  if (value == nullptr || !fs::path(value).is_absolute()) return {};
  return value;
}

fs::path userDirsFile(const fs::path& home) {
  const fs::path config = AbsoluteFolderFrom("XDG_CONFIG_HOME");
  if (!config.empty()) return config / "user-dirs.dirs";
  return home.empty() ? fs::path{} : home / ".config" / "user-dirs.dirs";
}

std::string smallFileText(const fs::path& file) {
  constexpr std::streamsize kLimit = 64 * 1024;  // the real file is a few hundred bytes
  std::ifstream in(file);
  std::string text(kLimit, '\0');
  in.read(text.data(), kLimit);
  // gcount trims the buffer to what was actually read, so a missing file gives empty text.
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// "$HOME/Documents" or "/abs/path", quotes already taken off.
fs::path expandHome(std::string value, const fs::path& home) {
  const std::string prefix = "$HOME";
  // rfind at position 0 tests for a prefix: "$HOME/Documents" with home /home/a becomes
  // /home/a/Documents.
  if (value.rfind(prefix, 0) == 0) {
    if (home.empty()) return {};
    value = home.string() + value.substr(prefix.size());
  }
  const fs::path folder(value);
  // A value that is still relative, such as "Documents", yields an empty path.
  return folder.is_absolute() ? folder.lexically_normal() : fs::path{};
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

fs::path documentsFolderFromUserDirs(std::string_view text, const fs::path& home) {
  std::istringstream lines{std::string(text)};
  const std::string key = "XDG_DOCUMENTS_DIR=";
  fs::path found;
  for (std::string line; std::getline(lines, line);) {
    const auto start = line.find_first_not_of(" \t");
    // Leading spaces and tabs are skipped; lines that start with another key or with '#' do not
    // match.
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t')) value.pop_back();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    found = expandHome(value, home);  // the last assignment counts, as in the shell
  }
  return found;
}

UserFolders userFolders() {
  UserFolders folders;
  folders.home = AbsoluteFolderFrom("HOME");
  folders.documents = AbsoluteFolderFrom("XDG_DOCUMENTS_DIR");
  if (folders.documents.empty()) {
    const fs::path file = userDirsFile(folders.home);
    if (!file.empty()) folders.documents = documentsFolderFromUserDirs(smallFileText(file), folders.home);
  }
  return folders;
}

bool folderWritable(const fs::path& folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; }

}  // namespace vortaboot::platform
