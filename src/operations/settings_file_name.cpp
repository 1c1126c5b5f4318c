/*
 * Builds the date-time text and the file names from a LocalDateTime. A name is that text with its
 * separators turned into underscores, plus a number for the second and later files of a minute.
 */
#include "operations/settings_file_name.h"

#include <algorithm>

namespace vortaboot::operations {

std::string TwoDigitText(std::uint16_t value) {
  const std::string text = std::to_string(value);
  // Only a single digit is padded: 5 gives "05", while 123 stays "123".
  return text.size() == 1 ? "0" + text : text;
}

std::string DateTimeText(const LocalDateTime& moment) {
  return std::to_string(moment.year) + "." + TwoDigitText(moment.month) + "." + TwoDigitText(moment.day) + " " +
         TwoDigitText(moment.hour) + ":" + TwoDigitText(moment.minute);
}

namespace {

std::string NameStem(const LocalDateTime& moment) {
  std::string name = DateTimeText(moment);
  std::replace_if(
      name.begin(), name.end(), [](char c) { return c == '.' || c == ':' || c == ' '; }, '_');
  return name;
}

}  // namespace

std::string SettingsFileName(const LocalDateTime& moment) { return NameStem(moment) + ".pset"; }

std::string NumberedSettingsFileName(const LocalDateTime& moment, unsigned number) {
  // Both 0 and 1 give the unnumbered name.
  if (number <= 1) return SettingsFileName(moment);
  return NameStem(moment) + "_" + std::to_string(number) + ".pset";
}

}  // namespace vortaboot::operations
