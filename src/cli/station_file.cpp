/*
 * Reads a station file of at most 64 KiB and parses its [slots] section into named slots, throwing
 * UsageError with the file and key in the message for bad input. Each name must be 1 to 32 ASCII
 * letters, digits, "-" or "_", so it can become a folder name. Each value must parse as a port
 * identity with a non-empty value. No two slots may share the same kind and value, and an empty
 * section is refused.
 */
#include "cli/station_file.h"

#include <algorithm>

#include "cli/command_line.h"
#include "operations/file_problem_text.h"
#include "platform/ini_document.h"
#include "platform/regular_file.h"
#include "platform/utf8_path.h"

namespace vortaboot::cli {
namespace {

// Passed to ReadRegularFile as its size limit.
constexpr std::uintmax_t kLargestStationFile = 64 * 1024;
constexpr std::size_t kLongestName = 32;

// Settings go to DIR/settings-NAME: a name must be a plain folder name on
// every system, so letters, digits, "-" and "_" only.
bool usableName(const std::string& name) {
  if (name.empty() || name.size() > kLongestName) return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// Identities match only when both kind and value are equal, so usb:X and usb-path:X count as
// different adapters.
bool sameAdapter(const platform::PortIdentity& a, const platform::PortIdentity& b) {
  return a.by == b.by && a.value == b.value;
}

}  // namespace

std::vector<NamedSlot> ParseStationFile(const std::string& text, const std::string& file) {
  const platform::IniDocument document(text);
  std::vector<NamedSlot> slots;
  for (const std::string& name : document.Keys("slots")) {
    const std::string where = file + ", [slots] " + name;
    if (!usableName(name)) {
      throw UsageError(where + ": имя гнезда - латинские буквы, цифры, \"-\" и \"_\", не длиннее " +
                       std::to_string(kLongestName) + " знаков");
    }
    // A key without a value is parsed as an empty string and so fails the check below.
    const auto adapter = platform::ParsePortIdentity(document.Find("slots", name).value_or(""));
    if (!adapter || adapter->value.empty()) {
      throw UsageError(where + ": ожидается адаптер usb:СЕРИЙНЫЙ-НОМЕР или usb-path:USB-ПУТЬ");
    }
    // Each new slot is compared against all earlier ones, so the message names the slot that
    // claimed the adapter first.
    for (const auto& other : slots) {
      if (sameAdapter(other.adapter, *adapter)) {
        throw UsageError(where + ": адаптер " + platform::IdentityText(*adapter) + " уже у гнезда " + other.name);
      }
    }
    slots.push_back({name, *adapter});
  }
  if (slots.empty()) throw UsageError(file + ": в разделе [slots] нет ни одного гнезда");
  return slots;
}

std::vector<NamedSlot> ReadStationFile(const std::filesystem::path& file) {
  const std::string name = platform::Utf8Of(file);
  const auto contents = platform::ReadRegularFile(file, kLargestStationFile);
  if (contents.error.problem != platform::FileProblem::None) {
    throw UsageError("--station " + name + ": " + operations::FileProblemText(contents.error));
  }
  // The file's bytes are parsed as text, with the UTF-8 path name used only in messages.
  return ParseStationFile(std::string(contents.bytes.begin(), contents.bytes.end()), name);
}

}  // namespace vortaboot::cli
