/*
 * Walks text one UTF-8 sequence at a time: SequenceLength decides whether a valid sequence starts
 * at the current position, and Escaped either copies that sequence or writes its bytes as \xHH
 * through AppendEscaped. An invalid byte is escaped alone and the walk resumes at the next byte,
 * so one bad byte never swallows valid text after it. IsValidUtf8 uses the same length rule, so
 * text it accepts passes through Utf8WithEscapes unchanged.
 */
#include "operations/escaped_text.h"

#include <cstdint>

namespace vortaboot::operations {
namespace {

// The length of the valid UTF-8 sequence that starts text, 0 when none
// does: no overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Only E0, ED, F0 and F4 narrow the second byte: E0 needs at least A0 (no overlong three-byte
  // forms), ED at most 9F (no surrogates), F0 at least 90 (no overlong four-byte forms) and F4 at
  // most 8F (nothing past U+10FFFF); C0 and C1 fall to the final else as overlong two-byte leads.
  std::uint8_t low = 0x80, high = 0xBF;  // the second byte's bounds
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
  else
    return 0;
  // The size test comes before any byte past the lead is read, so a sequence cut off at the end of
  // text, such as E2 82 alone, gives 0 instead of reading past the view.
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// C0, DEL, and C1 (U+0080..U+009F, which some terminals obey as escapes).
bool IsControl(std::string_view sequence) {
  const auto lead = static_cast<std::uint8_t>(sequence[0]);
  // Only a one-byte or a two-byte sequence can match; in UTF-8 the C1 range is exactly C2 80 to C2
  // 9F, and longer sequences never count as control.
  if (sequence.size() == 1) return lead < 0x20 || lead == 0x7F;
  return lead == 0xC2 && static_cast<std::uint8_t>(sequence[1]) < 0xA0;
}

void AppendEscaped(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    out += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
  }
}

std::string Escaped(std::string_view text, bool controlsToo) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = SequenceLength(text);
    // For an invalid byte the piece is one byte long, so every pass removes at least one byte and
    // the loop ends.
    const std::string_view piece = text.substr(0, length == 0 ? 1 : length);
    if (length == 0 || (controlsToo && IsControl(piece))) {
      AppendEscaped(out, piece);
    } else {
      out += piece;
    }
    text.remove_prefix(piece.size());
  }
  return out;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = SequenceLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::string Utf8WithEscapes(std::string_view text) { return Escaped(text, false); }

std::string PrintableText(std::string_view text) { return Escaped(text, true); }

}  // namespace vortaboot::operations
