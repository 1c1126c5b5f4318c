/*
 * Checks that executablePath() gives the absolute path of the running test program: an existing
 * regular file whose stem is vortaboot_platform_tests.
 */
#include "platform/executable_path.h"

#include <gtest/gtest.h>

namespace vortaboot::platform {
namespace {

TEST(ExecutablePathTest, NamesThisTestProgram) {
  const std::filesystem::path path = executablePath();
  EXPECT_TRUE(path.is_absolute()) << path;
  EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
  EXPECT_EQ(path.stem(), "vortaboot_platform_tests");
}

}  // namespace
}  // namespace vortaboot::platform
