/*
 * Turns an INI value into a 32-bit signed number. A "0x" or "0X" prefix is rewritten into the "$"
 * form; then leading blanks, one sign and a "$" are stripped, and every remaining character must
 * be a digit of the chosen base. Decimal values are range-checked by sign. Hexadecimal values only
 * have to fit 32 bits and are taken as a bit pattern, so "$FFFFFFFF" gives -1.
 */
#include "platform/ini_integer.h"

#include <charconv>
#include <string>

namespace vortaboot::platform {
namespace {

// The magnitude of -2147483648, the one decimal magnitude allowed only with a minus sign.
constexpr std::uint32_t kLargestNegativeMagnitude = 0x80000000u;
constexpr std::uint32_t kLargestPositive = 0x7FFFFFFFu;

// This needs a character after the prefix, so a bare "0x" stays decimal and is refused. It is
// tested before blanks are removed, so " 0x10" is refused too.
bool HasHexPrefix(std::string_view text) {
  return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

std::string_view WithoutLeadingBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

// Digits only, all of them, within 32 bits.
std::optional<std::uint32_t> Magnitude(std::string_view digits, int base) {
  std::uint32_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value, base);
  // from_chars stops at the first non-digit, so the stop check refuses trailing text such as
  // "12a". A value above 32 bits comes back as result_out_of_range and is refused.
  if (digits.empty() || error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::int32_t> ParseIniInteger(std::string_view text) {
  std::string dollarForm;
  if (HasHexPrefix(text)) {
    dollarForm = "$" + std::string(text.substr(2));
    text = dollarForm;
  }
  text = WithoutLeadingBlanks(text);
  const bool negative = !text.empty() && text.front() == '-';
  // Only one sign is removed, so "+-5" leaves "-5", which fails as digits.
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  const bool hexadecimal = !text.empty() && text.front() == '$';
  if (hexadecimal) text.remove_prefix(1);

  const auto magnitude = Magnitude(text, hexadecimal ? 16 : 10);
  if (!magnitude) return std::nullopt;
  // For example, "-2147483648" passes with magnitude 0x80000000, while "2147483648" is refused.
  if (!hexadecimal && *magnitude > (negative ? kLargestNegativeMagnitude : kLargestPositive)) {
    return std::nullopt;
  }
  // Unsigned arithmetic: the result is the 32-bit pattern, even for INT32_MIN.
  const std::uint32_t pattern = negative ? 0u - *magnitude : *magnitude;
  return static_cast<std::int32_t>(pattern);
}

}  // namespace vortaboot::platform
