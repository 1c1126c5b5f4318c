/*
 * Tests saving a settings file under a name built from a minute-resolution moment.
 * NumberedSettingsFileName gives the numbered names. SaveNewSettingsFile writes through a
 * temporary name first and returns the final name it used. The TakenTemporaryName fixture injects
 * the part of that temporary name, so the first one tried collides with whatever the test put
 * there. It then compares folder listings before and after the save. SettingsFolderProblem is
 * checked for a usable folder, a plain file and a missing path.
 */
#include "operations/new_settings_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <thread>

#include "temp_folder.h"

namespace vortaboot::operations {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Fixed moment shared by every test here; each expected name is built from its fields.
const LocalDateTime kMoment{2025, 3, 5, 7, 0};

TEST(NewSettingsFile, NumbersFollowTheMinutesName) {
  // Number 1 carries no suffix; from 2 on, "_N" goes before the extension, and two-digit numbers
  // are written in full.
  EXPECT_EQ(NumberedSettingsFileName(kMoment, 1), "2025_03_05_07_00.pset");
  EXPECT_EQ(NumberedSettingsFileName(kMoment, 2), "2025_03_05_07_00_2.pset");
  EXPECT_EQ(NumberedSettingsFileName(kMoment, 12), "2025_03_05_07_00_12.pset");
}

// Many saves racing in one folder: each keeps its own bytes under its own
// name, and no temporary file is left.
TEST(NewSettingsFile, SavesAtOnceEachGetTheirOwnFile) {
  // Eight concurrent savers per round, repeated over five rounds to give races more chances to
  // show.
  constexpr int kSavers = 8;
  testing::TempFolder folder;
  for (int round = 0; round < 5; ++round) {
    std::vector<std::string> names(kSavers);
    std::vector<std::thread> threads;
    for (int i = 0; i < kSavers; ++i) {
      // Each buffer is 4066 bytes filled with the saver's index, so a file's content tells which
      // thread wrote it.
      threads.emplace_back([&, i] { names[i] = SaveNewSettingsFile(folder.path(), kMoment, Bytes(4066, i)); });
    }
    for (auto& thread : threads) thread.join();

    std::set<std::string> expected, written;
    for (int i = 0; i < kSavers; ++i) {
      // Which thread got which number is not fixed, so names are compared as sets while content is
      // checked per thread.
      expected.insert(NumberedSettingsFileName(kMoment, i + 1));
      EXPECT_EQ(testing::ReadFileBytes(folder / names[i]), Bytes(4066, i)) << names[i];
    }
    // Listing the whole folder also catches any temporary file left behind.
    for (const auto& entry : fs::directory_iterator(folder.path())) written.insert(entry.path().filename().string());
    EXPECT_EQ(written, expected);
    // The folder is emptied between rounds so each round numbers from 1 again.
    fs::remove_all(folder.path());
    fs::create_directory(folder.path());
  }
}

// The temporary file's name is chosen here, so that the first one tried is
// taken: whatever stands there, a link included, stays as it was, and the
// save goes on under the next name.
struct TakenTemporaryName : ::testing::Test {
  testing::TempFolder folder;
  // The temporary name is the final name, a dot, the injected part and ".partial"; the part
  // "taken" therefore yields exactly this path.
  const fs::path taken = folder / "2025_03_05_07_00.pset.taken.partial";
  const fs::path target = folder / "target";
  // Counts calls to the injected name part; tests check how many names were drawn.
  int namesGiven = 0;

  // "taken" `takenCount` times, then a new name each time.
  platform::TemporaryNamePart namesFrom(int takenCount) {
    // Resetting here makes each namesFrom call count from zero. With takenCount 1, call 1 gives
    // "taken" and call 2 gives "free2".
    namesGiven = 0;
    return [this, takenCount] {
      return ++namesGiven <= takenCount ? std::string("taken") : "free" + std::to_string(namesGiven);
    };
  }

  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) names.insert(entry.path().filename().string());
    return names;
  }
};

TEST_F(TakenTemporaryName, WhatStandsThereSurvivesAndTheSaveTakesAnotherName) {
  const struct {
    const char* what;
    // Cases the platform cannot build, such as symlinks without permission, are skipped at the
    // loop below.
    std::function<bool()> make;  // false where the system cannot make it
    std::function<void()> check;
  } cases[] = {
      {"a file",
       [&] {
         testing::WriteFileText(taken, "someone's bytes");
         return true;
       },
       [&] { EXPECT_EQ(testing::ReadFileText(taken), "someone's bytes"); }},
      {"a folder", [&] { return fs::create_directory(taken); }, [&] { EXPECT_TRUE(fs::is_directory(taken)); }},
      {"a link to a file",
       [&] {
         testing::WriteFileText(target, "the target's bytes");
         std::error_code error;
         // The link's target exists, so writing through the link would change the target's text.
         fs::create_symlink(target, taken, error);
         return !error;
       },
       [&] {
         EXPECT_EQ(fs::read_symlink(taken), target);
         EXPECT_EQ(testing::ReadFileText(target), "the target's bytes");
       }},
      {"a link to nothing yet",
       [&] {
         std::error_code error;
         // The target is never created, giving a dangling link; the check fails if the save
         // created the target through it.
         fs::create_symlink(target, taken, error);
         return !error;
       },
       [&] {
         EXPECT_EQ(fs::read_symlink(taken), target);
         EXPECT_FALSE(fs::exists(fs::symlink_status(target))) << "made through the link";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty folder.
    fs::remove_all(folder.path());
    fs::create_directory(folder.path());
    if (!c.make()) continue;
    // Snapshot taken after setup, so the save may add only its own final file.
    const auto before = entries();

    // One taken answer, then free names: the first temporary name collides and the second
    // succeeds.
    const std::string name = SaveNewSettingsFile(folder.path(), kMoment, Bytes(4066, 7), namesFrom(1));

    EXPECT_EQ(namesGiven, 2) << "the taken name was met, then the next one used";
    // A collision on the temporary name does not bump the number of the final name.
    EXPECT_EQ(name, "2025_03_05_07_00.pset");
    EXPECT_EQ(testing::ReadFileBytes(folder / name), Bytes(4066, 7));
    c.check();
    auto expected = before;
    expected.insert(name);
    EXPECT_EQ(entries(), expected) << "a temporary file was left";
  }
}

// With every name tried taken, the save fails with a reason and leaves the
// folder as it found it.
TEST_F(TakenTemporaryName, EveryNameTakenFailsCleanly) {
  testing::WriteFileText(taken, "someone's bytes");
  try {
    // A thousand taken answers outlast every attempt the save makes, so it must give up.
    SaveNewSettingsFile(folder.path(), kMoment, Bytes(4066, 7), namesFrom(1000));
    ADD_FAILURE() << "saved over a taken name";
  } catch (const SettingsFileSaveError& error) {
    // The reason names the final path, not the temporary one.
    EXPECT_EQ(std::string(error.what()), "Не удалось записать файл настроек " +
                                             (folder / "2025_03_05_07_00.pset").string() +
                                             ": файл с таким именем уже есть.");
  }
  EXPECT_EQ(testing::ReadFileText(taken), "someone's bytes");
  // Only the entry the test made remains; no temporary or final file was added.
  EXPECT_EQ(entries(), std::set<std::string>{taken.filename().string()});
}

TEST(NewSettingsFile, FolderProblemsAreNamed) {
  testing::TempFolder folder;
  testing::WriteFileText(folder / "plain", "");
  // A usable folder yields no problem (a false value); the plain file and the missing path each
  // get their own reason.
  EXPECT_FALSE(SettingsFolderProblem(folder.path()));
  EXPECT_EQ(SettingsFolderProblem(folder / "plain"),
            "Нельзя сохранить файл настроек в папку " + (folder / "plain").string() + ": это не папка.");
  EXPECT_EQ(SettingsFolderProblem(folder / "none"),
            "Нельзя сохранить файл настроек в папку " + (folder / "none").string() + ": файл или папка не найдены.");
}

}  // namespace
}  // namespace vortaboot::operations
