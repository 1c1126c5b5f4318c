// Files and folders on Windows: exclusive creation, replacement, the user's folder.

#include <windows.h>
// windows.h names its own ReplaceFile, which would rename ours.
#undef ReplaceFile

#include <gtest/gtest.h>

#include "platform/new_file.h"
#include "platform/replace_file.h"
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

const Bytes kNew{'n', 'e', 'w'};

// A folder named as users name theirs: "Мои настройки".
struct Win32Files : ::testing::Test {
  Win32Files() : folder(temp.path() / PathFromUtf8("\u041c\u043e\u0438 \u043d\u0430\u0441\u0442\u0440\u043e\u0439\u043a\u0438")) {
    fs::create_directory(folder);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(Utf8Of(entry.path().filename()));
    std::sort(found.begin(), found.end());
    return found;
  }
  TempFolder temp;
  fs::path folder;
};

TEST_F(Win32Files, NewFileIsMadeOnlyWhereNothingHasItsName) {
  const fs::path file = folder / L"a.ini";
  const NewFileResult made = WriteNewFile(file, kNew);
  EXPECT_TRUE(made.created);
  EXPECT_EQ(ReadFileText(file), "new");

  WriteFileText(file, "kept");
  const NewFileResult again = WriteNewFile(file, kNew);
  EXPECT_FALSE(again.created);
  EXPECT_TRUE(again.existed);
  EXPECT_EQ(ReadFileText(file), "kept");

  const NewFileResult nowhere = WriteNewFile(folder / L"missing" / L"a.ini", kNew);
  EXPECT_FALSE(nowhere.created || nowhere.existed);
  EXPECT_FALSE(nowhere.failure.empty());
}

TEST_F(Win32Files, ReplacementTakesTheOldFilesPlaceAndLeavesNothingElse) {
  const fs::path file = folder / PathFromUtf8("\u043f\u0440\u0438\u0431\u043e\u0440 1.pset");
  WriteFileText(file, "old");
  EXPECT_EQ(ReplaceFile(file, kNew), "");
  EXPECT_EQ(ReadFileText(file), "new");
  EXPECT_EQ(names(), std::vector<std::string>{Utf8Of(file.filename())});

  EXPECT_EQ(ReplaceFile(folder / L"fresh.pset", kNew), "");
  EXPECT_EQ(ReadFileText(folder / L"fresh.pset"), "new");
}

TEST_F(Win32Files, FailedReplacementKeepsTheOldFile) {
  const fs::path file = folder / L"a.pset";
  WriteFileText(file, "old");
  // Open without leave to delete: the file cannot be replaced meanwhile.
  const HANDLE held = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const std::string problem = ReplaceFile(file, kNew);
  ::CloseHandle(held);
  EXPECT_NE(problem, "");
  EXPECT_EQ(ReadFileText(file), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"a.pset"});
}

// Sets APPDATA, or removes it, for the life of the object.
class AppData {
 public:
  explicit AppData(const wchar_t* value) {
    wchar_t old[32768];
    const DWORD length = ::GetEnvironmentVariableW(L"APPDATA", old, 32768);
    if (length > 0 && length < 32768) saved_ = std::wstring(old, length);
    ::SetEnvironmentVariableW(L"APPDATA", value);
  }
  ~AppData() { ::SetEnvironmentVariableW(L"APPDATA", saved_ ? saved_->c_str() : nullptr); }

 private:
  std::optional<std::wstring> saved_;
};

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
    AppData appData(c.appData);
    EXPECT_EQ(UserConfigFolder(), c.expected) << (c.appData ? Utf8Of(c.appData) : "(unset)");
  }
}

}  // namespace
}  // namespace vortaboot::platform
