#include "platform/shell_quote.h"

#include <string_view>

namespace vortaboot::platform {

// cmd.exe splits at blanks and acts on its operators outside double quotes;
// a file name holds no double quote, so wrapping it in them is enough.
std::string ShellQuoted(const std::string& argument) {
  constexpr std::string_view kSpecial = " \t&|<>^()%!,;=\"";
  if (!argument.empty() && argument.find_first_of(kSpecial) == std::string::npos) return argument;
  return "\"" + argument + "\"";
}

}  // namespace vortaboot::platform
