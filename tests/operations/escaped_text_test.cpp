/*
 * Checks three text helpers against one table of inputs. IsValidUtf8 reports whether a string is
 * well-formed UTF-8. Utf8WithEscapes keeps well-formed sequences and writes each other byte as
 * \xHH in upper-case hex. PrintableText also escapes the C0 controls, DEL and the two-byte C1
 * controls. The rows cover overlong forms, surrogates, code points past U+10FFFF, sequences cut
 * short at the end or before more text, and an embedded NUL; a second table pins what the
 * several-ports summary shows.
 */
#include "operations/escaped_text.h"

#include <gtest/gtest.h>

namespace vortaboot::operations {
namespace {

// A row's valid flag also fixes the utf8 column: every valid row expects its text unchanged, and
// every invalid one expects escapes, which the printable column then repeats.
TEST(EscapedText, OnlyBytesOutsideUtf8AreEscapedAndForATerminalControlsToo) {
  struct Case {
    std::string text;
    bool valid;
    std::string utf8;       // Utf8WithEscapes
    std::string printable;  // PrintableText
  };
  // Rows are split into adjacent literals where an escape such as \x9b is followed by a hex digit,
  // since a C++ hex escape would otherwise swallow that digit as well.
  for (const auto& [text, valid, utf8, printable] : {
           Case{"прошивка 1.rom", true, "прошивка 1.rom", "прошивка 1.rom"},
           Case{"C:\\fw\\x41.rom", true, "C:\\fw\\x41.rom", "C:\\fw\\x41.rom"},
           Case{"\x1b[31mred\r", true, "\x1b[31mred\r", "\\x1B[31mred\\x0D"},
           Case{"tab\tdel\x7f", true, "tab\tdel\x7f", "tab\\x09del\\x7F"},
           Case{"us\x1f sp~", true, "us\x1f sp~", "us\\x1F sp~"},
           Case{"c1 last\xc2\x9f", true, "c1 last\xc2\x9f", "c1 last\\xC2\\x9F"},
           Case{"csi\xc2\x9b"
                "2J nbsp\xc2\xa0",
                true,
                "csi\xc2\x9b"
                "2J nbsp\xc2\xa0",
                "csi\\xC2\\x9B2J nbsp\xc2\xa0"},
           Case{"cp1251 \xef\xf0\xee", false, "cp1251 \\xEF\\xF0\\xEE", "cp1251 \\xEF\\xF0\\xEE"},
           Case{"overlong \xc0\xaf", false, "overlong \\xC0\\xAF", "overlong \\xC0\\xAF"},
           Case{"overlong \xe0\x9f\xbf", false, "overlong \\xE0\\x9F\\xBF", "overlong \\xE0\\x9F\\xBF"},
           Case{"overlong \xf0\x8f\xbf\xbf", false, "overlong \\xF0\\x8F\\xBF\\xBF", "overlong \\xF0\\x8F\\xBF\\xBF"},
           Case{"first of three \xe0\xa0\x80", true, "first of three \xe0\xa0\x80", "first of three \xe0\xa0\x80"},
           Case{"surrogate \xed\xa0\x80", false, "surrogate \\xED\\xA0\\x80", "surrogate \\xED\\xA0\\x80"},
           Case{"past U+10FFFF \xf4\x90\x80\x80", false, "past U+10FFFF \\xF4\\x90\\x80\\x80",
                "past U+10FFFF \\xF4\\x90\\x80\\x80"},
           Case{"last U+10FFFF \xf4\x8f\xbf\xbf", true, "last U+10FFFF \xf4\x8f\xbf\xbf",
                "last U+10FFFF \xf4\x8f\xbf\xbf"},
           Case{"cut short \xd0", false, "cut short \\xD0", "cut short \\xD0"},
           Case{"cut \xe2\x82 then a", false, "cut \\xE2\\x82 then a", "cut \\xE2\\x82 then a"},
           Case{std::string("nul\0end", 7), true, std::string("nul\0end", 7), "nul\\x00end"},
       }) {
    EXPECT_EQ(IsValidUtf8(text), valid) << text;
    // Control characters, C1 ones such as \xc2\x9b included, are well-formed UTF-8, so they pass
    // Utf8WithEscapes unchanged; text that merely looks like an escape, as in C:\fw\x41.rom, is
    // plain ASCII and passes too.
    EXPECT_EQ(Utf8WithEscapes(text), utf8) << text;
    // PrintableText escapes those controls byte by byte, both bytes of a C1 control included, and
    // leaves \xc2\xa0, the first code point past the C1 range, as it is.
    EXPECT_EQ(PrintableText(text), printable) << text;
    // Escaping must leave no invalid byte behind, so whatever the input, the printable form can be
    // stored or shown as UTF-8 text.
    EXPECT_TRUE(IsValidUtf8(PrintableText(text))) << text;
  }
}

// The several-ports summary shows names and messages through PrintableText.
TEST(EscapedText, ForATableOnlyWhatIsNotPrintableUtf8IsEscaped) {
  // Raw input paired with the form PrintableText shows for it.
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain /path/fw.rom", "plain /path/fw.rom"},
      {"Прошивка 2 стр.rom", "Прошивка 2 стр.rom"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // four bytes, U+1F600
      {"\xC2\xA0", "\xC2\xA0"},                  // the first past the C1 controls
      {"fw\xFF.rom", "fw\\xFF.rom"},             // Latin-1 ÿ, not UTF-8
      {"\xD0", "\\xD0"},                         // cut short at the end
      {"\xD0"
       "A",
       "\\xD0"
       "A"},                                         // cut short before a letter
      {"\xC0\xAF", "\\xC0\\xAF"},                    // overlong '/'
      {"\xE0\x80\xAF", "\\xE0\\x80\\xAF"},           // overlong '/'
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
      {"\x1B[2Jname\r", "\\x1B[2Jname\\x0D"},        // a terminal's controls
      {"a\x7F"
       "b",
       "a\\x7Fb"},
      {"\xC2\x9B"
       "31m",
       "\\xC2\\x9B31m"},  // a C1 control
  };
  // The expected form is printed on failure because it is already escaped, unlike the raw input.
  for (const auto& test : cases) EXPECT_EQ(PrintableText(test.text), test.shown) << test.shown;
}

}  // namespace
}  // namespace vortaboot::operations
