/*
 * Checks the title taken from an executable path: the file name up to its first dot, with its
 * first letter kept as is and the rest lowered, Cyrillic included.
 */
#include "app/qt/application_title.h"

#include <gtest/gtest.h>

namespace vortaboot::app {
namespace {

TEST(ApplicationTitle, IsTheFileNameUpToItsFirstDotWithTheFirstLetterKept) {
  const struct {
    const char* executable;
    const char* title;
  } cases[] = {
      {"/opt/tools/LOADER.EXE", "Loader"},
      {"/opt/tools/vortaboot", "vortaboot"},
      {"/opt/tools/VortaBoot.1.2", "Vortaboot"},
      {"/opt/tools/ЗАГРУЗЧИК.bin", "Загрузчик"},
      {"relative/x.Y", "x"},
  };
  for (const auto& c : cases) {
    // Each mismatch is reported with its path, so a failure shows which case it was.
    EXPECT_EQ(ApplicationTitle(c.executable).toStdString(), c.title) << c.executable;
  }
}

}  // namespace
}  // namespace vortaboot::app
