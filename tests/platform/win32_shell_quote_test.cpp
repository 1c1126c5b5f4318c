// A command typed into cmd.exe: cmd acts on its operators only outside
// double quotes, and the program then splits its command line by the rules
// CommandLineToArgvW follows.

#include <windows.h>
#include <shellapi.h>
#include <gtest/gtest.h>

#include "platform/shell_quote.h"
#include "platform/win32/wide_text.h"

namespace vortaboot::platform {
namespace {

// What cmd.exe would act on outside double quotes.
bool CmdOperatorOutsideQuotes(const std::string& text) {
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (!quoted && std::string_view("&|<>^()%!").find(c) != std::string_view::npos) return true;
  }
  return false;
}

TEST(ShellQuoted, CmdHandsEveryFileNameOverWhole) {
  const struct {
    std::string argument;
    std::string quoted;
  } cases[] = {
      {"C:\\fw\\new.rom", "C:\\fw\\new.rom"},
      {"settings\\2024_12_04_09_05.pset", "settings\\2024_12_04_09_05.pset"},
      {"\u041f\u0430\u043f\u043a\u0430\\new.rom", "\u041f\u0430\u043f\u043a\u0430\\new.rom"},
      {"C:\\My Files\\fw.rom", "\"C:\\My Files\\fw.rom\""},
      {"R&D (new)\\fw^1.rom", "\"R&D (new)\\fw^1.rom\""},
      {"100%\\a;b,c=d.rom", "\"100%\\a;b,c=d.rom\""},
      {"it's.rom", "it's.rom"},
      {"", "\"\""},
  };
  for (const auto& c : cases) {
    const std::string quoted = ShellQuoted(c.argument);
    EXPECT_EQ(quoted, c.quoted);
    EXPECT_FALSE(CmdOperatorOutsideQuotes(quoted)) << quoted;
    int count = 0;
    LPWSTR* arguments =
        ::CommandLineToArgvW(win32::Widen("vortaboot-cli write-settings " + quoted + " --verify").c_str(), &count);
    ASSERT_NE(arguments, nullptr);
    ASSERT_EQ(count, 4) << quoted;
    EXPECT_EQ(std::wstring(arguments[2]), win32::Widen(c.argument)) << quoted;
    ::LocalFree(arguments);
  }
}

}  // namespace
}  // namespace vortaboot::platform
