/*
 * Tests where TMIniFile puts the configuration file and how it reads and writes window placement.
 * The file is named after the executable with its last extension replaced by .ini. It is made
 * beside the executable holding one blank line when missing, and the user folder is used only when
 * that fails; when both fail, ConfigFileError names both places. The placement tests load prepared
 * sections through LoadFormPlacement and check that SaveFormPlacement's output reads back.
 */
#include "app/ini_fls.h"

#include <gtest/gtest.h>

#include "app/config_file_location.h"
#include "platform/executable_path.h"
#include "temp_folder.h"

namespace vortaboot::app {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileText;
using testing::TempFolder;
using testing::WriteFileText;

struct TMIniFileTest : ::testing::Test {
  // The bin folder must exist before any TMIniFile is built, because the file beside the
  // executable is tried first.
  TMIniFileTest() { fs::create_directory(bin); }

  // Declared before the paths: members are initialized in declaration order, and each path is
  // built from this folder.
  TempFolder folder;
  fs::path bin = folder / "bin";
  fs::path executable = bin / "loader.exe";
  // The fixture never creates this folder, so fs::exists on it shows whether the fallback was
  // touched.
  fs::path fallback = folder / "home" / ".config" / "vortaboot";
};

TEST_F(TMIniFileTest, MissingFileIsCreatedBesideTheExecutableWithOneBlankLine) {
  const TMIniFile ini(executable, fallback);

  EXPECT_EQ(ini.fileName(), bin / "loader.ini");
  // A new file holds a single space followed by CRLF.
  EXPECT_EQ(ReadFileText(bin / "loader.ini"), " \r\n");
  EXPECT_EQ(ini.ReadInteger("RS232", "Port", 5), 5);
  // When the file could be made beside the executable, the user folder must not even be created.
  EXPECT_FALSE(fs::exists(fallback));
}

TEST_F(TMIniFileTest, EachExecutableNameHasItsOwnFile) {
  const struct {
    const char* executable;
    const char* configuration;
  } cases[] = {{"loader.exe", "loader.ini"},
               {"loader", "loader.ini"},
               {"copy.of.loader", "copy.of.ini"},
               {"other.bin", "other.ini"}};
  for (const auto& c : cases) {
    // Only the last extension is replaced, so copy.of.loader gives copy.of.ini, and a name without
    // a dot simply gains .ini.
    EXPECT_EQ(TMIniFile(bin / c.executable, fallback).fileName(), bin / c.configuration);
  }
}

TEST_F(TMIniFileTest, ExistingFileIsNeverRewritten) {
  // Both an empty file and one with a section must be left byte for byte, the empty one included.
  for (const std::string before : {"", "[RS232]\nPort=4"}) {
    WriteFileText(bin / "loader.ini", before);
    const TMIniFile ini(executable, fallback);
    EXPECT_EQ(ReadFileText(bin / "loader.ini"), before);
  }
}

TEST_F(TMIniFileTest, UserFolderServesWhenNoFileCanBeMadeBesideTheExecutable) {
  fs::remove(bin);
  // A plain file where bin should be makes bin/loader.ini impossible to create, which forces the
  // fallback.
  WriteFileText(bin, "a file where the folder should be");

  {
    // Kept in its own scope so this object is gone before the next one opens the file, so the
    // value read back comes from disk.
    TMIniFile ini(executable, fallback);
    EXPECT_EQ(ini.fileName(), fallback / "loader.ini");
    EXPECT_EQ(ReadFileText(fallback / "loader.ini"), " \r\n");
    ini.WriteInteger("RS232", "Port", 6);
  }
  // The second object still cannot use bin, finds the fallback file already there, and reads the 6
  // written above.
  const TMIniFile again(executable, fallback);
  EXPECT_EQ(again.fileName(), fallback / "loader.ini");
  EXPECT_EQ(again.ReadInteger("RS232", "Port", 0), 6);
}

TEST_F(TMIniFileTest, FileBesideTheExecutableIsPreferredToTheUserFolder) {
  fs::create_directories(fallback);
  WriteFileText(fallback / "loader.ini", "[RS232]\r\nPort=6\r\n");
  WriteFileText(bin / "loader.ini", "[RS232]\r\nPort=2\r\n");

  // Both files exist, and the one beside the executable wins: 2, not the fallback's 6.
  EXPECT_EQ(TMIniFile(executable, fallback).ReadInteger("RS232", "Port", 0), 2);
}

TEST_F(TMIniFileTest, NoPlaceForTheFileIsReportedWithBothPlaces) {
  fs::remove(bin);
  WriteFileText(bin, "a file where the folder should be");
  // With home a plain file, the fallback folder below it cannot be created either.
  WriteFileText(folder / "home", "a file where the home folder should be");

  // An empty user folder is tried too; its message must then hold "не задана" in place of a
  // folder.
  for (const fs::path& userFolder : {fallback, fs::path{}}) {
    try {
      TMIniFile ini(executable, userFolder);
      // Reached only when the constructor found a place after all.
      ADD_FAILURE() << "no ConfigFileError, file " << ini.fileName();
    } catch (const ConfigFileError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find((bin / "loader.ini").string()), std::string::npos) << message;
      EXPECT_NE(message.find(userFolder.empty() ? "не задана" : userFolder.string()), std::string::npos) << message;
    }
  }
}

TEST_F(TMIniFileTest, UnknownExecutableIsReportedInsteadOfANamelessFile) {
  EXPECT_THROW(TMIniFile(fs::path{}, fallback), ConfigFileError);
  // An empty executable path throws before anything is created, the fallback folder included.
  EXPECT_FALSE(fs::exists(fallback));
}

// About the running executable itself, so its file is the real one beside
// this test program; one that was not there before is removed again.
TEST(TMIniFileDefaultTest, UsesTheFileBesideTheRunningExecutable) {
  // The expected file is the running test program's own path with its extension swapped for .ini.
  const fs::path expected = fs::path(platform::executablePath()).replace_extension(".ini");
  const bool existed = fs::exists(expected);

  const TMIniFile ini;

  EXPECT_EQ(ini.fileName(), expected);
  // Removed only when this test created it, so a file that was already there is kept.
  if (!existed) fs::remove(expected);
}

struct PlacementCase {
  const char* name;
  const char* section;
  FormPlacement before;
  FormPlacement after;
};

void ExpectPlacement(const FormPlacement& actual, const FormPlacement& expected) {
  EXPECT_EQ(actual.state, expected.state);
  EXPECT_EQ(actual.left, expected.left);
  EXPECT_EQ(actual.top, expected.top);
  EXPECT_EQ(actual.width, expected.width);
  EXPECT_EQ(actual.height, expected.height);
  EXPECT_EQ(actual.sizeableBorder, expected.sizeableBorder);
}

TEST_F(TMIniFileTest, LoadFormPlacementReadsOnlyWhatTheWindowUses) {
  using enum WindowState;
  WriteFileText(bin / "loader.ini",
                "[Negative]\r\nState=0\r\nLeft=-20\r\nTop=-1\r\nWidth=-5\r\nHeight=-100\r\n"
                "[Maximized]\r\nState=2\r\nLeft=50\r\nTop=60\r\nWidth=500\r\nHeight=400\r\n"
                "[Minimized]\r\nState=1\r\nLeft=50\r\nTop=60\r\nWidth=500\r\nHeight=400\r\n"
                "[Unknown]\r\nState=7\r\nLeft=50\r\nTop=60\r\n"
                "[Empty]\r\n");
  const TMIniFile ini(executable, fallback);

  // These cases pin the rules: Left or Top below 0 becomes 0; Width and Height are read only with
  // a sizeable border, and below 100 become 100; state 2 (Maximized) stops the read before the
  // position; an unknown state keeps the current one; a missing key keeps the current value. The
  // same corrections apply to current values. For example, "Negative" with a sizeable border turns
  // Left -20 and Top -1 into 0, and Width -5 and Height -100 into 100.
  const PlacementCase cases[] = {
      {"negative values, fixed border", "Negative", {Normal, 10, 20, 300, 200, false}, {Normal, 0, 0, 300, 200, false}},
      {"negative values, sizeable border",
       "Negative",
       {Normal, 10, 20, 300, 200, true},
       {Normal, 0, 0, 100, 100, true}},
      {"maximized stops the read", "Maximized", {Normal, 10, 20, 300, 200, true}, {Maximized, 10, 20, 300, 200, true}},
      {"fixed border never reads the size",
       "Minimized",
       {Normal, 10, 20, 300, 200, false},
       {Minimized, 50, 60, 300, 200, false}},
      {"sizeable border reads the size",
       "Minimized",
       {Normal, 10, 20, 300, 200, true},
       {Minimized, 50, 60, 500, 400, true}},
      {"unknown state keeps the current one",
       "Unknown",
       {Minimized, 10, 20, 300, 200, false},
       {Minimized, 50, 60, 300, 200, false}},
      {"missing keys keep the current values",
       "Empty",
       {Minimized, 10, 20, 300, 200, true},
       {Minimized, 10, 20, 300, 200, true}},
      {"current values are corrected like read ones",
       "Nowhere",
       {Normal, -10, 20, -3, 200, true},
       {Normal, 0, 20, 100, 200, true}},
      {"current maximized state stops the read",
       "Nowhere",
       {Maximized, -10, -20, -3, -4, true},
       {Maximized, -10, -20, -3, -4, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from its own copy, so one load cannot leak into the next.
    FormPlacement placement = c.before;
    ini.LoadFormPlacement(c.section, placement);
    ExpectPlacement(placement, c.after);
  }
}

TEST_F(TMIniFileTest, SaveFormPlacementWritesAllFiveInOrderWhateverTheBorder) {
  TMIniFile ini(executable, fallback);
  // Saved with a fixed border, yet the size is still written.
  const FormPlacement saved{WindowState::Minimized, -3, 4, 500, 400, false};

  ini.SaveFormPlacement("MainWindow", saved);

  // The section follows the file's initial blank line, with keys in State, Left, Top, Width,
  // Height order; Minimized is written as 1.
  EXPECT_EQ(ReadFileText(ini.fileName()),
            " \r\n[MainWindow]\r\nState=1\r\nLeft=-3\r\nTop=4\r\nWidth=500\r\nHeight=400\r\n");
  FormPlacement restored{WindowState::Normal, 0, 0, 0, 0, true};
  ini.LoadFormPlacement("MainWindow", restored);
  // Reading back applies the usual corrections: Left -3 becomes 0, and the sizeable border of the
  // target takes in the saved 500 by 400.
  ExpectPlacement(restored, {WindowState::Minimized, 0, 4, 500, 400, true});
}

}  // namespace
}  // namespace vortaboot::app
