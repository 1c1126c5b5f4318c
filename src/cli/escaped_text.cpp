#include "cli/escaped_text.h"

#include <cstdio>

namespace vortaboot::cli {
namespace {

// The length of the well-formed UTF-8 sequence of a printable character at
// `at`, or 0.
std::size_t printableSequence(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x20 || lead == 0x7F) return 0;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (lead == 0xC2 && byte(at + 1) < 0xA0) return 0;  // a C1 control
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

// U+0080 to U+009F: well-formed, but they move terminals as C0 controls do.
bool isC1Control(const std::string& text, std::size_t at) {
  if (at + 1 >= text.size() || static_cast<unsigned char>(text[at]) != 0xC2) return false;
  const auto second = static_cast<unsigned char>(text[at + 1]);
  return second >= 0x80 && second <= 0x9F;
}

}  // namespace

std::string EscapedText(const std::string& text) {
  std::string escaped;
  for (std::size_t at = 0; at < text.size();) {
    if (const std::size_t length = printableSequence(text, at)) {
      escaped.append(text, at, length);
      at += length;
      continue;
    }
    const std::size_t length = isC1Control(text, at) ? 2 : 1;
    for (std::size_t i = 0; i < length; ++i) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[at + i]));
      escaped += hex;
    }
    at += length;
  }
  return escaped;
}

}  // namespace vortaboot::cli
