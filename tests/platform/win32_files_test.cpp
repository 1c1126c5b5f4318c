// Files and folders on Windows: new files that replace nothing, regular files
// only, the user's folder.

#include <windows.h>
#include <gtest/gtest.h>

#include "platform/new_file.h"
#include "platform/regular_file.h"
#include "platform/user_folders.h"
#include "platform/utf8_path.h"
#include "temp_folder.h"

namespace vortaboot::platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileText;
using testing::TempFolder;
using testing::WriteFileText;
using Bytes = std::vector<std::uint8_t>;

// The bytes each write here starts with, which read back as the text "new".
const Bytes kNew{'n', 'e', 'w'};

// A folder named as users name theirs: "Мои настройки".
struct Win32Files : ::testing::Test {
  // The folder's name goes through PathFromUtf8, so every test works on a path outside ASCII
  // inside the temporary folder.
  Win32Files()
      : folder(temp.path() /
               PathFromUtf8("\u041c\u043e\u0438 \u043d\u0430\u0441\u0442\u0440\u043e\u0439\u043a\u0438")) {
    fs::create_directory(folder);
  }
  // Sorts the UTF-8 entry names, so a test can compare the folder's whole content with a fixed
  // vector whatever order the directory iterator yields.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(Utf8Of(entry.path().filename()));
    std::sort(found.begin(), found.end());
    return found;
  }
  // temp must stay declared before folder, because members are built in declaration order and
  // folder's initializer reads temp.path().
  TempFolder temp;
  fs::path folder;
};

// A prefixed temporary file lands in the given folder. MoveWithoutReplacing succeeds once onto a
// free name, then refuses with AlreadyExists and leaves both files as they were.
TEST_F(Win32Files, TemporaryFileMovesOnlyToAFreeName) {
  const NewFile first = WriteTemporaryFile(folder, "\u043f\u0440\u0438\u0431\u043e\u0440.", kNew);
  ASSERT_FALSE(first.error) << first.error.systemText;
  EXPECT_EQ(first.path.parent_path(), folder);
  EXPECT_EQ(ReadFileText(first.path), "new");

  const fs::path target = folder / PathFromUtf8("\u043f\u0440\u0438\u0431\u043e\u0440 1.pset");
  // A result that tests false means the move succeeded, just as first.error tests false on
  // success.
  EXPECT_FALSE(MoveWithoutReplacing(first.path, target));
  EXPECT_EQ(ReadFileText(target), "new");

  const NewFile second = WriteTemporaryFile(folder, "x.", Bytes{'2'});
  ASSERT_FALSE(second.error);
  EXPECT_EQ(MoveWithoutReplacing(second.path, target).problem, FileProblem::AlreadyExists);
  EXPECT_EQ(ReadFileText(target), "new");
  EXPECT_EQ(ReadFileText(second.path), "2") << "the file that could not move stays as it was";
}

TEST_F(Win32Files, TemporaryFilesGetNamesOfTheirOwn) {
  const NewFile a = WriteTemporaryFile(folder, "a.", kNew);
  const NewFile b = WriteTemporaryFile(folder, "a.", kNew);
  ASSERT_FALSE(a.error || b.error);
  EXPECT_NE(a.path, b.path);
  // Writing into a folder that does not exist reports NotFound.
  EXPECT_EQ(WriteTemporaryFile(folder / L"missing", "a.", kNew).error.problem, FileProblem::NotFound);
}

TEST_F(Win32Files, OnlyAFolderThatTakesNewFilesIsWritable) {
  // Success on an empty folder is followed by a check that the folder is still empty, so the check
  // leaves no file of its own.
  EXPECT_FALSE(CheckWritableFolder(folder));
  EXPECT_EQ(names(), std::vector<std::string>{}) << "the check leaves nothing behind";
  WriteFileText(folder / L"plain", "x");
  EXPECT_EQ(CheckWritableFolder(folder / L"plain").problem, FileProblem::NotAFolder);
  EXPECT_EQ(CheckWritableFolder(folder / L"missing").problem, FileProblem::NotFound);
}

// A limit equal to the size passes and one byte under fails: the 5-byte file is read with limit 5
// and refused with TooLarge at 4.
TEST_F(Win32Files, OnlyRegularFilesAreReadAndWithinTheLimit) {
  const fs::path file = folder / L"a.rom";
  WriteFileText(file, "12345");
  EXPECT_EQ(ReadRegularFile(file, 5).bytes, (Bytes{'1', '2', '3', '4', '5'}));
  EXPECT_EQ(ReadRegularFile(file, 4).error.problem, FileProblem::TooLarge);
  EXPECT_EQ(ReadRegularFile(folder, 100).error.problem, FileProblem::IsFolder);
  EXPECT_EQ(ReadRegularFile(folder / L"missing.rom", 100).error.problem, FileProblem::NotFound);
  for (const wchar_t* device : {L"NUL", L"COM1", L"com7.rom", L"\\\\.\\COM1"}) {
    EXPECT_EQ(ReadRegularFile(device, 100).error.problem, FileProblem::NotRegularFile) << Utf8Of(device);
  }
}

TEST_F(Win32Files, RewriteKeepsToExistingWritableFiles) {
  const fs::path file = folder / L"vortaboot.ini";
  // The old text is longer than the new one, so a rewrite that left a stale tail would fail the
  // read-back.
  WriteFileText(file, "a much longer old text");
  EXPECT_FALSE(CheckWritableRegularFile(file));
  EXPECT_FALSE(RewriteRegularFile(file, kNew));
  EXPECT_EQ(ReadFileText(file), "new");

  // Rewriting targets only an existing file: a missing one gives NotFound, and the next line
  // checks that it was not created.
  EXPECT_EQ(RewriteRegularFile(folder / L"missing.ini", kNew).problem, FileProblem::NotFound);
  EXPECT_FALSE(fs::exists(folder / L"missing.ini"));
  ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
  // The read-only attribute makes the check report AccessDenied; the attribute is set back to
  // normal right after.
  EXPECT_EQ(CheckWritableRegularFile(file).problem, FileProblem::AccessDenied);
  ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Sets APPDATA, or removes it, for the life of the object.
class AppData {
 public:
  // GetEnvironmentVariableW returns 0 when APPDATA is unset, and a size at or above the buffer
  // when the value does not fit. Either way saved_ stays empty.
  explicit AppData(const wchar_t* value) {
    wchar_t old[32768];
    const DWORD length = ::GetEnvironmentVariableW(L"APPDATA", old, 32768);
    if (length > 0 && length < 32768) saved_ = std::wstring(old, length);
    ::SetEnvironmentVariableW(L"APPDATA", value);
  }
  // A null value deletes APPDATA, so a variable that was unset before ends up unset again.
  ~AppData() { ::SetEnvironmentVariableW(L"APPDATA", saved_ ? saved_->c_str() : nullptr); }

 private:
  // Empty when APPDATA had no value that fit the buffer.
  std::optional<std::wstring> saved_;
};

// Only an absolute APPDATA yields a folder, vortaboot under it. A relative, empty or unset value
// gives an empty path.
TEST(Win32UserFolders, ConfigurationFolderIsTheProgramsOwnUnderAppData) {
  const struct {
    const wchar_t* appData;
    fs::path expected;
  } cases[] = {
      {L"C:\\Users\\\u0418\u0432\u0430\u043d\\AppData\\Roaming",
       fs::path(L"C:\\Users\\\u0418\u0432\u0430\u043d\\AppData\\Roaming\\vortaboot")},
      {L"relative\\Roaming", fs::path{}},
      {L"", fs::path{}},
      {nullptr, fs::path{}},
  };
  for (const auto& c : cases) {
    // Declared inside the loop, so each case's destructor restores APPDATA before the next case
    // sets it.
    AppData appData(c.appData);
    EXPECT_EQ(UserConfigFolder(), c.expected) << (c.appData ? Utf8Of(c.appData) : "(unset)");
  }
}

}  // namespace
}  // namespace vortaboot::platform
