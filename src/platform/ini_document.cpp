/*
 * Keeps INI text as a list of lines, each with its content and its own ending. Text therefore
 * gives back the input unchanged, and edits touch only the lines they change. A section runs from
 * its header to the next header. Section and key names match without regard to ASCII letter case.
 * Lookups use the first matching section and, within it, the first matching key. Set replaces that
 * line, adds the key after the section's last non-blank line, or appends a new section at the end.
 */
#include "platform/ini_document.h"

#include <algorithm>
#include <stdexcept>

namespace vortaboot::platform {
namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trimmed(std::string_view text) {
  // Only spaces and tabs count as blanks; an all-blank text trims to empty.
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

bool SameName(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  // Strings of different lengths never match, and only A to Z are folded.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::optional<std::string_view> SectionName(std::string_view meaning) {
  if (meaning.empty() || meaning.front() != '[') return std::nullopt;
  const auto close = meaning.find(']');
  // "[ Main ] ; note" gives "Main". With no ']', the rest of the line after '[' is the name.
  return Trimmed(meaning.substr(1, close == std::string_view::npos ? close : close - 1));
}

bool IsComment(std::string_view meaning) {
  return !meaning.empty() && (meaning.front() == ';' || meaning.front() == '#');
}

std::optional<std::string_view> KeyName(std::string_view meaning) {
  const auto equals = meaning.find('=');
  // A line with no '=' is not a key. "=x" gives an empty key, which Keys skips.
  if (IsComment(meaning) || equals == std::string_view::npos) return std::nullopt;
  return Trimmed(meaning.substr(0, equals));
}

// Called only on lines FindKey accepted, so an '=' is present. The value starts after the first
// '=': "k = a=b" gives "a=b".
std::string_view ValueText(std::string_view meaning) { return Trimmed(meaning.substr(meaning.find('=') + 1)); }

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// A name must read back as itself: no surrounding blanks, nothing that
// would end the line or the name early, nothing that marks a comment.
void RequireName(std::string_view name, std::string_view forbidden, const char* what) {
  // Rejects, for either kind, names such as "", " a", "[x" or ";x".
  if (name.empty() || Trimmed(name) != name || HasLineBreak(name) ||
      name.find_first_of(forbidden) != std::string_view::npos || IsComment(name) || name.front() == '[') {
    throw std::invalid_argument(std::string("INI ") + what + " cannot be written: \"" + std::string(name) + "\"");
  }
}

}  // namespace

IniDocument::IniDocument(std::string_view text) {
  while (!text.empty()) {
    const auto newLine = text.find('\n');
    // Each piece runs up to and including its '\n'. A last line without one gets an empty ending,
    // and a lone '\r' stays in the content. Example: "a\r\nb" gives ("a", "\r\n") and ("b", "").
    const std::string_view piece = newLine == std::string_view::npos ? text : text.substr(0, newLine + 1);
    text.remove_prefix(piece.size());
    const std::size_t endingSize = piece.ends_with("\r\n") ? 2 : (piece.ends_with('\n') ? 1 : 0);
    lines_.push_back({std::string(piece.substr(0, piece.size() - endingSize)),
                      std::string(piece.substr(piece.size() - endingSize))});
  }
  const auto terminated = std::find_if(lines_.begin(), lines_.end(), [](const Line& l) { return !l.ending.empty(); });
  // The first ending found becomes the one used for new lines; text with no line break keeps the
  // default.
  if (terminated != lines_.end()) newLineEnding_ = terminated->ending;
}

std::optional<std::string> IniDocument::Find(std::string_view section, std::string_view key) const {
  const auto span = FindSection(section);
  if (!span) return std::nullopt;
  const auto line = FindKey(*span, key);
  if (!line) return std::nullopt;
  return std::string(ValueText(Meaning(*line)));
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  // All checks run before any change, so a refused call leaves the document as it was.
  RequireName(section, "]", "section");
  RequireName(key, "=", "key");
  if (HasLineBreak(value)) {
    throw std::invalid_argument("INI value cannot be written: it holds a line break");
  }
  std::string entry = std::string(key) + "=" + std::string(value);
  const auto span = FindSection(section);
  if (!span) return AppendSection(section, std::move(entry));
  if (const auto line = FindKey(*span, key)) {
    lines_[*line].content = std::move(entry);
    return;
  }
  // After the section's last non-blank line, so blank separators stay below.
  std::size_t after = span->header;
  // Example: header at 0, "a=1" at 1, a blank at 2 and the next header at 3. `after` becomes 1,
  // the key goes in at 2, and the blank stays above the next header. Comment lines count as
  // non-blank.
  for (std::size_t i = span->header + 1; i < span->end; ++i) {
    if (!Meaning(i).empty()) after = i;
  }
  InsertLine(after + 1, std::move(entry));
}

std::vector<std::string> IniDocument::Keys(std::string_view section) const {
  std::vector<std::string> keys;
  const auto span = FindSection(section);
  if (!span) return keys;
  for (std::size_t i = span->header + 1; i < span->end; ++i) {
    const auto key = KeyName(Meaning(i));
    if (!key || key->empty()) continue;
    // A key that appears more than once is listed once, with its first spelling.
    const bool seen = std::any_of(keys.begin(), keys.end(), [&](const std::string& k) { return SameName(k, *key); });
    if (!seen) keys.emplace_back(*key);
  }
  return keys;
}

std::string IniDocument::Text() const {
  std::string text;
  for (const Line& line : lines_) text += line.content + line.ending;
  return text;
}

// The line as the format sees it: without surrounding blanks, and without
// the byte-order mark an editor may have put at the start of the file.
std::string_view IniDocument::Meaning(std::size_t index) const {
  std::string_view content = lines_[index].content;
  // Only the first line can carry the mark.
  if (index == 0 && content.starts_with(kByteOrderMark)) {
    content.remove_prefix(kByteOrderMark.size());
  }
  return Trimmed(content);
}

std::optional<IniDocument::SectionSpan> IniDocument::FindSection(std::string_view section) const {
  std::optional<SectionSpan> found;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const auto name = SectionName(Meaning(i));
    if (!name) continue;
    if (found) {
      // The span ends at the next header after the match, so a later section of the same name is
      // never reached.
      found->end = i;
      return found;
    }
    // A matching last section runs to the end of the document.
    if (SameName(*name, section)) found = SectionSpan{i, lines_.size()};
  }
  return found;
}

std::optional<std::size_t> IniDocument::FindKey(const SectionSpan& span, std::string_view key) const {
  for (std::size_t i = span.header + 1; i < span.end; ++i) {
    const auto name = KeyName(Meaning(i));
    if (name && SameName(*name, key)) return i;
  }
  return std::nullopt;
}

// A last line that ends in a lone "\r" would, followed by "\n", read back
// without it: its own value would change. "\r\n" keeps it as it was.
void IniDocument::InsertLine(std::size_t index, std::string content) {
  if (index > 0 && lines_[index - 1].ending.empty()) {
    const bool endsInReturn = lines_[index - 1].content.ends_with('\r');
    lines_[index - 1].ending = endsInReturn ? "\r\n" : newLineEnding_;
  }
  // The new line always gets an ending, so appending at the end leaves the text ending in a line
  // break.
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), Line{std::move(content), newLineEnding_});
}

void IniDocument::AppendSection(std::string_view section, std::string entry) {
  // A blank separator is added only when the last line has content. With "\n" as the new-line
  // ending, "x=1" becomes "x=1\n\n[S]\nk=v\n".
  if (!lines_.empty() && !Meaning(lines_.size() - 1).empty()) {
    InsertLine(lines_.size(), "");
  }
  InsertLine(lines_.size(), "[" + std::string(section) + "]");
  InsertLine(lines_.size(), std::move(entry));
}

}  // namespace vortaboot::platform
