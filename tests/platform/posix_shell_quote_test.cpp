#include "platform/shell_quote.h"

#include <gtest/gtest.h>

#include "child_process.h"

namespace vortaboot::platform {
namespace {

// Each quoted as expected, and a real shell given the quoted text hands the
// argument over whole and unchanged.
TEST(ShellQuoted, APosixShellGetsEveryArgumentBackWhole) {
  const struct {
    std::string argument;
    std::string quoted;
  } cases[] = {
      {"/home/ivan/fw.rom", "/home/ivan/fw.rom"},
      {"settings/2024_12_04_09_05.pset", "settings/2024_12_04_09_05.pset"},
      {"\u041f\u0430\u043f\u043a\u0430/new.rom", "\u041f\u0430\u043f\u043a\u0430/new.rom"},
      {"my fw.rom", "'my fw.rom'"},
      {"it's.rom", "'it'\\''s.rom'"},
      {"$HOME/`id`;rm -rf x\\y*?[a]", "'$HOME/`id`;rm -rf x\\y*?[a]'"},
      {"-fw.rom", "-fw.rom"},
      {"a\tb\nc", "'a\tb\nc'"},
      {"~/fw.rom", "'~/fw.rom'"},
      {"", "''"},
  };
  for (const auto& c : cases) {
    const std::string quoted = ShellQuoted(c.argument);
    EXPECT_EQ(quoted, c.quoted);
    const auto shell = testing::RunToEnd("/bin/sh", {"-c", "printf '%s' " + quoted});
    EXPECT_EQ(shell.status, 0) << shell.errors;
    EXPECT_EQ(shell.output, c.argument) << quoted;
  }
}

}  // namespace
}  // namespace vortaboot::platform
