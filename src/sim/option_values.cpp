/*
 * Parses option values. Numbers are plain decimal or 0x hex, each checked against an upper bound.
 * Command selectors take the forms N, code=C and code=C:N, and the --fault and --program-status
 * rules are built from them. Every problem is reported as an OptionError that names the option
 * and, for a bad number, the text given.
 */
#include "sim/option_values.h"

#include <algorithm>
#include <cctype>

#include "protocol/boot_protocol.h"
#include "sim/sim_options.h"

namespace vortaboot::sim {
namespace {

using enum protocol::BootCommand;

bool allOf(const std::string& text, int (*test)(int)) {
  // Empty text fails the test, so an empty value is rejected.
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [test](char c) { return test(static_cast<unsigned char>(c)) != 0; });
}

std::uint64_t valueOf(const std::string& text) {
  // Needs more than two characters, so "0x" alone is treated as decimal and fails the digit test.
  const bool hex = text.size() > 2 && (text.compare(0, 2, "0x") == 0 || text.compare(0, 2, "0X") == 0);
  const std::string digits = hex ? text.substr(2) : text;
  // At most ten digits are allowed, so stoull cannot overflow. Rejected text maps to UINT64_MAX,
  // which is above every bound passed in here. Signs, spaces and suffixes fail the character test,
  // and "0x1F" gives 31.
  if (digits.size() > 10 || !allOf(digits, hex ? ::isxdigit : ::isdigit)) return UINT64_MAX;
  return std::stoull(digits, nullptr, hex ? 16 : 10);
}

// "text" split at the first `mark`; the second part empty when there is none.
std::pair<std::string, std::string> splitAt(const std::string& text, char mark) {
  const auto at = text.find(mark);
  if (at == std::string::npos) return {text, ""};
  return {text.substr(0, at), text.substr(at + 1)};
}

}  // namespace

std::uint32_t parseNumber(const std::string& option, const std::string& text, std::uint32_t largest) {
  const std::uint64_t value = valueOf(text);
  // `largest` is inclusive: with 65536, the value 65536 passes and 65537 is refused.
  if (value > largest) {
    throw OptionError(option + ": ожидается число от 0 до " + std::to_string(largest) + ", а не \"" + text + "\"");
  }
  return static_cast<std::uint32_t>(value);
}

CommandSelector parseSelector(const std::string& option, const std::string& text) {
  // Text not starting with "code=" is taken as the ordinal of a command of any code.
  if (text.compare(0, 5, "code=") != 0) {
    const std::uint32_t n = parseNumber(option, text, UINT32_MAX);
    // Ordinals start at 1, so 0 is refused.
    if (n == 0) throw OptionError(option + ": команды нумеруются с 1");
    return CommandSelector::nth(n);
  }
  // For example, "code=3:2" splits into "3" and "2", while "code=3" gives an empty ordinal.
  const auto [code, ordinal] = splitAt(text.substr(5), ':');
  const auto commandCode = static_cast<std::uint8_t>(parseNumber(option, code, 255));
  // Without an ordinal, the selector matches every command with this code.
  if (ordinal.empty()) return CommandSelector::everyWithCode(commandCode);
  const std::uint32_t n = parseNumber(option, ordinal, UINT32_MAX);
  if (n == 0) throw OptionError(option + ": команды нумеруются с 1");
  return CommandSelector::nthWithCode(commandCode, n);
}

FaultRule parseFaultRule(const std::string& text) {
  // For example, "busy@code=5:1" gives the kind "busy" and the selector "code=5:1".
  const auto [kind, selector] = splitAt(text, '@');
  const auto fault = replyFaultNamed(kind);
  if (!fault) throw OptionError("--fault: неизвестный вид сбоя \"" + kind + "\"");
  // A fault must say which command it hits; there is no default.
  if (selector.empty()) throw OptionError("--fault: после вида сбоя нужно @ и номер команды или code=КОД");
  return {*fault, parseSelector("--fault", selector)};
}

ProgramStatusRule parseProgramStatusRule(const std::string& text) {
  const auto [status, selector] = splitAt(text, '@');
  // For example, "1,2@7" gives flags 1, code 2 and selector "7"; the comma is required.
  const auto [flags, code] = splitAt(status, ',');
  if (code.empty()) throw OptionError("--program-status: ожидается ФЛАГИ,КОД, а не \"" + status + "\"");
  const ProgramStatus reported{static_cast<std::uint8_t>(parseNumber("--program-status", flags, 255)),
                               static_cast<std::uint8_t>(parseNumber("--program-status", code, 255))};
  // Without an @, the status applies to every ProgramPage command.
  if (selector.empty()) return {reported, CommandSelector::everyWithCode(ProgramPage)};
  return {reported, parseSelector("--program-status", selector)};
}

}  // namespace vortaboot::sim
