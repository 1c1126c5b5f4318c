/*
 * Reads a user's file once under a size limit, then refuses it when its extension or its content
 * marks it as the other kind. Both content tests rest on HoldsPlausibleRangeTable: a settings file
 * must be exactly the saved size and hold a plausible table, while a firmware image must be whole
 * pages, with at most a 7-byte trailer after them, and hold none. A firmware file that passes
 * carries a warning when a tail other than the trailer will be dropped; a settings file is split
 * and its file table checked by RequireSoundFileTable.
 */
#include "operations/input_files.h"

#include <algorithm>
#include <cctype>

#include "operations/file_problem_text.h"
#include "operations/range_table.h"
#include "operations/range_writes.h"
#include "operations/settings_file_error.h"
#include "platform/regular_file.h"
#include "platform/utf8_path.h"

namespace vortaboot::operations {
namespace {

// As the read job writes them: the version word and blocks 1 to 127.
constexpr std::size_t kSavedSettingsFileSize = 2 + 127 * 32;
// Range ends are compared against this, so an offset plus length of exactly 4096 passes and 4097
// does not.
constexpr std::size_t kSettingsSpaceSize = 4096;

// Error is the exception type the caller shows, so each load reports read failures under its own
// type; TooLarge gets its own message naming the limit, and every other problem is worded through
// FileProblemText.
template <typename Error>
std::vector<std::uint8_t> ReadWhole(const std::filesystem::path& file, std::uintmax_t limit, const char* kind) {
  platform::FileContents contents = platform::ReadRegularFile(file, limit);
  if (contents.error.problem == platform::FileProblem::TooLarge) {
    throw Error(std::string("Файл ") + kind + " " + platform::Utf8Of(file) + " слишком большой: допустимо не больше " +
                std::to_string(limit) + " байт.");
  }
  if (contents.error) {
    throw Error(std::string("Не удалось прочитать файл ") + kind + " " + platform::Utf8Of(file) + ": " +
                FileProblemText(contents.error) + ".");
  }
  return std::move(contents.bytes);
}

// A range table a device could hold: 1 to 23 entries, none shorter than
// the bytes a range never carries, all inside the settings space after
// block 0.
bool HoldsPlausibleRangeTable(std::span<const std::uint8_t> fileBytes) {
  // Bytes shorter than the saved version word and blocks cannot hold a table, so it is not read at
  // all.
  if (fileBytes.size() < kSavedSettingsFileSize) return false;
  const std::vector<std::uint8_t> data = TakeSettingsFileApart(fileBytes).settingsData;
  const unsigned count = EntryCount(data);
  if (count == 0 || count > kMaxEntryCount) return false;
  for (unsigned entry = 1; entry <= count; ++entry) {
    const unsigned offset = RangeOffset(data, entry), length = RangeLength(data, entry);
    // For example, offset 4000 with length 100 ends at 4100, past the settings space, and the
    // table is refused.
    if (offset < kSettingsDataOrigin || length < kUncarriedBytes || offset + length > kSettingsSpaceSize) return false;
  }
  return true;
}

bool LooksLikeSettingsFile(std::span<const std::uint8_t> bytes) {
  // The exact size, 2 + 127 * 32 = 4066 bytes, is required, so whole-page data that merely looks
  // like a table is not taken for settings.
  return bytes.size() == kSavedSettingsFileSize && HoldsPlausibleRangeTable(bytes);
}

// Whole pages, with or without a trailer after them, and no range table.
bool LooksLikeFirmwareImage(std::span<const std::uint8_t> bytes) {
  // For example, 4103 bytes is two pages plus a 7-byte trailer and can pass, while 4100 leaves a
  // 4-byte tail and cannot; whole pages that also hold a plausible table do not count as firmware.
  const std::size_t tail = bytes.size() % FirmwareImage::kPageSize;
  return bytes.size() >= FirmwareImage::kPageSize && (tail == 0 || tail == FirmwareImage::kTrailerSize) &&
         !HoldsPlausibleRangeTable(bytes);
}

std::optional<std::string> PartialPageWarning(const std::filesystem::path& file, std::size_t size) {
  const std::size_t tail = size % FirmwareImage::kPageSize;
  // A tail of exactly 7 bytes is the trailer alone and draws no warning; 4200 bytes leaves 104
  // bytes after 2 pages and does.
  if (tail == 0 || tail == FirmwareImage::kTrailerSize) return std::nullopt;
  return "Внимание: размер файла " + platform::Utf8Of(file) + " (" + std::to_string(size) +
         " байт) не кратен 2048: последние " + std::to_string(tail) + " байт после " +
         std::to_string(size / FirmwareImage::kPageSize) + " целых страниц в МК загружены не будут.";
}

}  // namespace

std::string LowerExtension(const std::filesystem::path& file) {
  // extension() keeps the dot, and each byte is folded through unsigned char, so "Image.ROM" gives
  // ".rom".
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

FirmwareFile LoadFirmwareFile(const std::filesystem::path& file) {
  // The name is checked first, so a file named .pset is refused before it is opened.
  if (LowerExtension(file) == ".pset") {
    throw FirmwareImageError("Файл " + platform::Utf8Of(file) +
                             " — файл настроек (.pset), а нужен файл прошивки (.rom).");
  }
  auto bytes = ReadWhole<FirmwareImageError>(file, kMaxFirmwareFileSize, "прошивки");
  if (LooksLikeSettingsFile(bytes)) {
    throw FirmwareImageError("Файл " + platform::Utf8Of(file) +
                             " по содержимому — файл настроек, а нужен файл прошивки (.rom).");
  }
  // The warning is taken from the size before the bytes move into the image.
  std::optional<std::string> warning = PartialPageWarning(file, bytes.size());
  return {FirmwareImage(std::move(bytes)), std::move(warning)};
}

SettingsFile LoadSettingsFile(const std::filesystem::path& file) {
  if (LowerExtension(file) == ".rom") {
    throw SettingsFileError("Файл " + platform::Utf8Of(file) +
                            " — файл прошивки (.rom), а нужен файл настроек (.pset).");
  }
  const auto bytes = ReadWhole<SettingsFileError>(file, kMaxSettingsFileSize, "настроек");
  if (LooksLikeFirmwareImage(bytes)) {
    throw SettingsFileError("Файл " + platform::Utf8Of(file) +
                            " по содержимому — файл прошивки, а нужен файл настроек (.pset).");
  }
  // The content tests above run first, so a firmware image is refused before it is split as
  // settings.
  SettingsFile settings = TakeSettingsFileApart(bytes);
  RequireSoundFileTable(settings.settingsData);
  return settings;
}

}  // namespace vortaboot::operations
