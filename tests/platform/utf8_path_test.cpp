/*
 * Checks that PathFromUtf8 and Utf8Of carry UTF-8 text with Cyrillic letters and a space through
 * std::filesystem::path unchanged. Both directions are exercised, in memory and through a real
 * file and folder made in a temporary folder.
 */
#include "platform/utf8_path.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace vortaboot::platform {
namespace {

using testing::TempFolder;

// "Настройки прибора.pset": Cyrillic letters and a space, as users name files.
const std::string kCyrillicName =
    "\u041d\u0430\u0441\u0442\u0440\u043e\u0439\u043a\u0438 "
    "\u043f\u0440\u0438\u0431\u043e\u0440\u0430.pset";

TEST(Utf8PathTest, CyrillicNamesSurviveTheWayThroughAPath) {
  const std::filesystem::path path = PathFromUtf8(kCyrillicName);
  EXPECT_EQ(Utf8Of(path), kCyrillicName);
  EXPECT_EQ(Utf8Of(path.extension()), ".pset");
  // The stem's UTF-8 size must equal the name's byte count less the five bytes of ".pset", so the
  // conversion neither adds nor drops bytes.
  EXPECT_EQ(path.stem().u8string().size(), kCyrillicName.size() - 5);
}

TEST(Utf8PathTest, FileMadeUnderACyrillicNameIsFoundByThatName) {
  TempFolder folder;
  const std::filesystem::path subfolder = folder.path() / PathFromUtf8("\u041f\u0430\u043f\u043a\u0430 1");
  std::filesystem::create_directory(subfolder);
  testing::WriteFileText(subfolder / PathFromUtf8(kCyrillicName), "x");

  std::vector<std::string> names;
  // Names read back from the directory are turned back into UTF-8 before they are compared.
  for (const auto& entry : std::filesystem::directory_iterator(subfolder)) {
    names.push_back(Utf8Of(entry.path().filename()));
  }
  EXPECT_EQ(names, std::vector<std::string>{kCyrillicName});
  // A path rebuilt from UTF-8 text joined with '/' must reach the same file.
  EXPECT_EQ(testing::ReadFileText(PathFromUtf8(Utf8Of(subfolder) + "/" + kCyrillicName)), "x");
}

}  // namespace
}  // namespace vortaboot::platform
