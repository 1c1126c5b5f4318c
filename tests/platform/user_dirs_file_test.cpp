// The documents folder as desktops record it in user-dirs.dirs.

#include "platform/posix/user_dirs_file.h"

#include <gtest/gtest.h>

namespace vortaboot::platform {
namespace {

// $HOME is replaced by the home passed in, and commented lines are skipped. A trailing \r is
// dropped, the last of repeated entries wins, and leading spaces are allowed. A relative value, a
// longer key or empty text gives an empty path.
TEST(UserDirsFile, DocumentsFolderFromTheFilesText) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n", "/home/u/Документы"},
      {"# XDG_DOCUMENTS_DIR=\"$HOME/Old\"\nXDG_DOCUMENTS_DIR=\"/srv/docs/\"\r\n", "/srv/docs/"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\n", "/home/u/B"},
      {"  XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "/home/u/"},
      {"XDG_DOCUMENTS_DIR=\"Documents\"\n", ""},
      {"XDG_DOCUMENTS_DIRX=\"$HOME/X\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(documentsFolderFromUserDirs(c.text, "/home/u"), std::filesystem::path(c.expected)) << c.text;
  }
}

TEST(UserDirsFile, HomeRelativeFolderNeedsAHome) {
  // A value relative to $HOME gives an empty path when the home passed in is empty.
  EXPECT_EQ(documentsFolderFromUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", ""), std::filesystem::path());
}

}  // namespace
}  // namespace vortaboot::platform
