#include "cli/escaped_text.h"

#include <gtest/gtest.h>

namespace vortaboot::cli {
namespace {

TEST(EscapedText, OnlyWhatIsNotPrintableUtf8IsEscaped) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain /path/fw.rom", "plain /path/fw.rom"},
      {"Прошивка 2 стр.rom", "Прошивка 2 стр.rom"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},          // four bytes, U+1F600
      {"\xC2\xA0", "\xC2\xA0"},                          // the first past the C1 controls
      {"fw\xFF.rom", "fw\\xFF.rom"},                     // Latin-1 ÿ, not UTF-8
      {"\xD0", "\\xD0"},                                 // cut short at the end
      {"\xD0" "A", "\\xD0" "A"},                         // cut short before a letter
      {"\xC0\xAF", "\\xC0\\xAF"},                        // overlong '/'
      {"\xE0\x80\xAF", "\\xE0\\x80\\xAF"},               // overlong '/'
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},               // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},      // past U+10FFFF
      {"\x1B[2Jname\r", "\\x1B[2Jname\\x0D"},            // a terminal's controls
      {"a\x7F" "b", "a\\x7Fb"},
      {"\xC2\x9B" "31m", "\\xC2\\x9B31m"},               // a C1 control
  };
  for (const auto& test : cases) EXPECT_EQ(EscapedText(test.text), test.shown) << test.shown;
}

}  // namespace
}  // namespace vortaboot::cli
