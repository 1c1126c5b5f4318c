// The INI file where POSIX permissions matter.

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/ini_file.h"
#include "temp_folder.h"

namespace vortaboot::platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileText;
using testing::TempFolder;
using testing::WriteFileText;

// Each test gets its own TempFolder, with config.ini named but not yet made.
struct PosixIniFileTest : ::testing::Test {
  TempFolder folder;
  fs::path file = folder / "config.ini";
  IniFile ini{file};
};

TEST_F(PosixIniFileTest, FileIsRewrittenInPlaceWhenNoTemporaryFileCanBeMade) {
  // Folder permissions do not stop root, so the test could not show the fallback.
  if (::geteuid() == 0) GTEST_SKIP() << "root makes files in any folder";
  WriteFileText(file, "[A]\r\nx=1\r\n");
  // Read and search only: no new entry can be made beside the file, but the file itself stays
  // writable.
  fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
  ini.WriteInteger("A", "x", 2);
  // Write access comes back before checking so TempFolder can remove the folder afterwards.
  fs::permissions(folder.path(), fs::perms::owner_all);
  EXPECT_EQ(ReadFileText(file), "[A]\r\nx=2\r\n");
}

}  // namespace
}  // namespace vortaboot::platform
