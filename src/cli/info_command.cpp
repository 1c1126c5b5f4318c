/*
 * Prints what a .rom firmware image or a .pset settings file holds, after loading it through the
 * same loaders the jobs use. PrintFileInfo chooses the describer by the lowercased extension and
 * writes everything into a string buffer first. It turns the loaders' FirmwareImageError and
 * SettingsFileError into UsageError. Only when loading and describing both succeed is the buffer
 * copied to the caller's stream, so a refused file leaves `out` untouched.
 */
#include "cli/info_command.h"

#include <cstdio>
#include <sstream>
#include <string>

#include "cli/command_line.h"
#include "operations/input_files.h"
#include "operations/range_table.h"
#include "operations/settings_file_error.h"
#include "platform/utf8_path.h"

namespace vortaboot::cli {
namespace {

// Uppercase hex with a 0x prefix, zero-padded to `digits`: hex(0x1A, 4) gives "0x001A". Sixteen
// bytes hold eight digits, the prefix and the terminator.
std::string hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

void describeFirmware(const operations::FirmwareFile& firmware, std::ostream& out) {
  const operations::FirmwareImage& image = firmware.image;
  out << "Размер: " << image.Size() << " байт\n"
      << "Страниц по 2048 байт: " << image.PageCount() << '\n'
      << "ImageType: " << hex(image.ImageType(), 2) << '\n'
      << "ImageVersion: " << hex(image.ImageVersion(), 4) << '\n'
      << "ImageBase: " << hex(image.ImageBase(), 8) << '\n';
  // One line per page, numbered from 0, with the address PageAddress gives for it.
  for (std::size_t page = 0; page < image.PageCount(); ++page) {
    out << "Страница " << page << ": адрес " << hex(image.PageAddress(page), 8) << '\n';
  }
  if (firmware.warning) out << *firmware.warning << '\n';
}

// The file's table is sound by now: every entry it names is in the file.
void describeRanges(const std::vector<std::uint8_t>& data, std::ostream& out) {
  const unsigned count = operations::EntryCount(data);
  // Entries are numbered from 1, so the loop runs through `count` inclusive.
  for (unsigned entry = 1; entry <= count; ++entry) {
    out << "Диапазон " << entry << ": смещение " << operations::RangeOffset(data, entry) << ", длина "
        << operations::RangeLength(data, entry) << '\n';
  }
}

void describeSettings(const operations::SettingsFile& file, std::ostream& out) {
  const auto& data = file.settingsData;
  out << "DeviceVersion: " << hex(file.deviceVersion, 4) << '\n'
      << "Размер: " << data.size() + 2 << " байт\n"
      << "EntryCount: " << static_cast<unsigned>(operations::EntryCount(data)) << '\n'
      << "TableVersion: " << static_cast<unsigned>(operations::TableVersion(data)) << '\n';
  describeRanges(data, out);
}

}  // namespace

// The file goes through the very check the jobs make before the port is
// opened, and nothing reaches `out` unless it passes.
void PrintFileInfo(const std::filesystem::path& file, std::ostream& out) {
  const std::string extension = operations::LowerExtension(file);
  // Checked before anything is loaded, so a file of an unknown kind is refused without being read.
  if (extension != ".rom" && extension != ".pset") {
    throw UsageError("неизвестный вид файла " + platform::Utf8Of(file) + ": ожидается .rom или .pset");
  }
  std::ostringstream text;
  try {
    text << "Файл: " << platform::Utf8Of(file) << '\n';
    if (extension == ".rom") {
      describeFirmware(operations::LoadFirmwareFile(file), text);
    } else {
      describeSettings(operations::LoadSettingsFile(file), text);
    }
  } catch (const operations::FirmwareImageError& error) {
    throw UsageError(error.what());
  } catch (const operations::SettingsFileError& error) {
    throw UsageError(error.what());
  }
  out << text.str();
}

}  // namespace vortaboot::cli
