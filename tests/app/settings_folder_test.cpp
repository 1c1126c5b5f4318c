// Where the window saves settings files, and the folder made on demand.

#include "app/settings_folder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_folder.h"

namespace vortaboot::app {
namespace {

namespace fs = std::filesystem;

// An empty documents folder falls back to the home folder, and with both empty the result is an
// empty path, meaning there is no per-user folder.
TEST(SettingsFolder, PerUserFolderPrefersDocumentsThenHome) {
  const struct {
    platform::UserFolders user;
    fs::path expected;
  } cases[] = {
      {{"/home/u/Документы", "/home/u"}, "/home/u/Документы/vortaboot"},
      {{"", "/home/u"}, "/home/u/vortaboot"},
      {{"", ""}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PerUserSettingsFolder(c.user), c.expected) << c.user.documents;
}

TEST(SettingsFolder, BesideTheExecutableOnlyWhenTheUserMayWriteThere) {
  const fs::path bin = "/opt/vortaboot/bin";
  const struct {
    bool binWritable;
    fs::path perUser;
    fs::path expected;
  } cases[] = {
      {true, "/home/u/vortaboot", bin},
      {false, "/home/u/vortaboot", "/home/u/vortaboot"},
      {false, "", bin},  // nowhere else to go: the save names the reason
  };
  // In the last case there is no per-user folder, so the executable's folder is returned even
  // though it is not writable.
  for (const auto& c : cases) {
    std::vector<fs::path> asked;
    // The callback records each folder whose writability is asked about and answers with the
    // case's flag.
    const SettingsFolders folders{c.perUser, [&](const fs::path& folder) {
                                    asked.push_back(folder);
                                    return c.binWritable;
                                  }};
    EXPECT_EQ(ChooseSettingsFolder(bin, folders), c.expected) << c.binWritable << " " << c.perUser;
    // When there is a per-user folder, writability must be asked exactly once, and only for the
    // executable's folder; with none, the questions asked are left unchecked.
    if (!c.perUser.empty()) {
      EXPECT_EQ(asked, std::vector<fs::path>{bin});
    }
  }
}

TEST(SettingsFolder, MadeWithItsParentsAndLeftAloneWhenPresent) {
  testing::TempFolder temp;
  const fs::path folder = temp / "Documents" / "vortaboot";
  // An empty string means success, and a second call on the folder that now exists must succeed
  // too without removing its contents.
  EXPECT_EQ(MakeSettingsFolder(folder), "");
  EXPECT_TRUE(fs::is_directory(folder));
  std::ofstream(folder / "kept.pset") << "x";
  EXPECT_EQ(MakeSettingsFolder(folder), "");
  EXPECT_TRUE(fs::exists(folder / "kept.pset"));
}

TEST(SettingsFolder, AFileInTheWayIsReportedWithTheFolder) {
  testing::TempFolder temp;
  std::ofstream(temp / "vortaboot") << "not a folder";
  const std::string problem = MakeSettingsFolder(temp / "vortaboot");
  // Here rfind at position 0 only tests that the message begins with this prefix naming the
  // folder; the reason follows after the colon.
  EXPECT_EQ(problem.rfind("Не удалось создать папку для файлов настроек " + (temp / "vortaboot").string() + ": ", 0),
            0u)
      << problem;
}

}  // namespace
}  // namespace vortaboot::app
