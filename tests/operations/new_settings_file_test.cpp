#include "operations/new_settings_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "temp_folder.h"

namespace vortaboot::operations {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const LocalDateTime kMoment{2025, 3, 5, 7, 0};

TEST(NewSettingsFile, NumbersFollowTheMinutesName) {
  EXPECT_EQ(NumberedSettingsFileName(kMoment, 1), "2025_03_05_07_00.pset");
  EXPECT_EQ(NumberedSettingsFileName(kMoment, 2), "2025_03_05_07_00_2.pset");
  EXPECT_EQ(NumberedSettingsFileName(kMoment, 12), "2025_03_05_07_00_12.pset");
}

// Many saves racing in one folder: each keeps its own bytes under its own
// name, and no temporary file is left.
TEST(NewSettingsFile, SavesAtOnceEachGetTheirOwnFile) {
  constexpr int kSavers = 8;
  testing::TempFolder folder;
  for (int round = 0; round < 5; ++round) {
    std::vector<std::string> names(kSavers);
    std::vector<std::thread> threads;
    for (int i = 0; i < kSavers; ++i) {
      threads.emplace_back([&, i] { names[i] = SaveNewSettingsFile(folder.path(), kMoment, Bytes(4066, i)); });
    }
    for (auto& thread : threads) thread.join();

    std::set<std::string> expected, written;
    for (int i = 0; i < kSavers; ++i) {
      expected.insert(NumberedSettingsFileName(kMoment, i + 1));
      EXPECT_EQ(testing::ReadFileBytes(folder / names[i]), Bytes(4066, i)) << names[i];
    }
    for (const auto& entry : fs::directory_iterator(folder.path())) written.insert(entry.path().filename().string());
    EXPECT_EQ(written, expected);
    fs::remove_all(folder.path());
    fs::create_directory(folder.path());
  }
}

TEST(NewSettingsFile, FolderProblemsAreNamed) {
  testing::TempFolder folder;
  testing::WriteFileText(folder / "plain", "");
  EXPECT_FALSE(SettingsFolderProblem(folder.path()));
  EXPECT_EQ(SettingsFolderProblem(folder / "plain"),
            "Нельзя сохранить файл настроек в папку " + (folder / "plain").string() + ": это не папка.");
  EXPECT_EQ(SettingsFolderProblem(folder / "none"),
            "Нельзя сохранить файл настроек в папку " + (folder / "none").string() + ": файл или папка не найдены.");
}

}  // namespace
}  // namespace vortaboot::operations
