#include "platform/shell_quote.h"

#include <algorithm>
#include <string_view>

namespace vortaboot::platform {
namespace {

// Bytes of letters beyond ASCII mean nothing to the shell.
bool IsPlain(unsigned char c) {
  constexpr std::string_view kPlainPunctuation = "@%+=:,./_-";
  return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         kPlainPunctuation.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

// Inside single quotes nothing is special but the quote itself, which is
// closed, escaped and opened again.
std::string ShellQuoted(const std::string& argument) {
  if (!argument.empty() && std::all_of(argument.begin(), argument.end(), [](char c) { return IsPlain(c); })) {
    return argument;
  }
  std::string quoted = "'";
  for (char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace vortaboot::platform
