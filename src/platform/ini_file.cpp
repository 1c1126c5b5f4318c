#include "platform/ini_file.h"

#include <optional>
#include <span>
#include <system_error>

#include "platform/ini_document.h"
#include "platform/ini_integer.h"
#include "platform/new_file.h"
#include "platform/regular_file.h"
#include "platform/utf8_path.h"

namespace vortaboot::platform {
namespace {

namespace fs = std::filesystem;

// Far above any file the program writes, yet bounded: whatever the file
// is, reading it neither hangs nor takes all memory.
constexpr std::uintmax_t kMaxFileSize = 16 * 1024 * 1024;

std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Only a regular file is read: a pipe or a device reads as no file.
std::optional<std::string> ReadText(const fs::path& file) {
  const FileContents contents = ReadRegularFile(file, kMaxFileSize);
  if (contents.error) return std::nullopt;
  return std::string(contents.bytes.begin(), contents.bytes.end());
}

// A link is followed, so that a linked configuration file stays linked.
fs::path WriteTarget(const fs::path& file) {
  std::error_code error;
  if (!fs::is_symlink(file, error)) return file;
  const fs::path target = fs::canonical(file, error);
  return error ? file : target;
}

// The new text goes to a file of a fresh name beside the old one, then
// replaces it, so a failure never leaves half a file. Where no file can be
// made beside it (a folder the user may not write), the file is rewritten
// in place.
bool ReplaceText(const fs::path& file, const std::string& text) {
  const NewFile temporary = WriteTemporaryFile(file.parent_path(), Utf8Of(file.filename()) + ".", BytesOf(text));
  if (temporary.error) return !RewriteRegularFile(file, BytesOf(text));
  std::error_code error;
  const auto permissions = fs::status(file, error).permissions();
  if (!error) fs::permissions(temporary.path, permissions, error);
  fs::rename(temporary.path, file, error);
  if (!error) return true;
  fs::remove(temporary.path, error);
  return false;
}

std::string FullName(const fs::path& file) {
  std::error_code error;
  const fs::path full = fs::absolute(file, error);
  return Utf8Of(error ? file : full);
}

}  // namespace

IniFile::IniFile(std::filesystem::path fileName) : fileName_(std::move(fileName)) {}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
  const auto text = ReadText(fileName_);
  if (!text) return defaultValue;
  return IniDocument(*text).Find(section, key).value_or(defaultValue);
}

std::int32_t IniFile::ReadInteger(const std::string& section, const std::string& key, std::int32_t defaultValue) const {
  return ParseIniInteger(ReadString(section, key, "")).value_or(defaultValue);
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  const fs::path target = WriteTarget(fileName_);
  // Only a regular file the user may write is replaced: never a device, a
  // pipe or a folder that a link leads to, nor a file the user protected.
  const FileError writable = CheckWritableRegularFile(target);
  const auto text = writable ? std::optional<std::string>("") : ReadText(target);
  if ((writable && writable.problem != FileProblem::NotFound) || !text) {
    throw IniWriteError("Unable to write to " + FullName(fileName_));
  }
  IniDocument document(*text);
  document.Set(section, key, value);
  if (!ReplaceText(target, document.Text())) {
    throw IniWriteError("Unable to write to " + FullName(fileName_));
  }
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

}  // namespace vortaboot::platform
