/*
 * Saves settings bytes under a name not yet used in the folder. SaveNewSettingsFile first writes
 * them to a temporary file. TakeFirstFreeName then moves that file, without replacing anything, to
 * the minute's numbered names from 1 to 999 until one is free. Every failure goes out as
 * SettingsFileSaveError through FailSave.
 */
#include "operations/new_settings_file.h"

#include <system_error>

#include "operations/file_problem_text.h"
#include "platform/new_file.h"
#include "platform/utf8_path.h"

namespace vortaboot::operations {
namespace {

// More reads in one minute than anyone makes by hand.
constexpr unsigned kMaxNumber = 999;

[[noreturn]] void FailSave(const std::filesystem::path& file, const std::string& why) {
  throw SettingsFileSaveError("Не удалось записать файл настроек " + platform::Utf8Of(file) + ": " + why + ".");
}

std::string TakeFirstFreeName(const std::filesystem::path& temporary, const std::filesystem::path& folder,
                              const LocalDateTime& moment) {
  for (unsigned number = 1; number <= kMaxNumber; ++number) {
    const std::string name = NumberedSettingsFileName(moment, number);
    const platform::FileError error = platform::MoveWithoutReplacing(temporary, folder / name);
    if (!error) return name;
    // Only a name already taken moves on to the next number; any other failure stops at once and
    // names the path tried.
    if (error.problem != platform::FileProblem::AlreadyExists) FailSave(folder / name, FileProblemText(error));
  }
  // Reached only when all 999 numbered names are taken; the message names the minute's unnumbered
  // name.
  FailSave(folder / SettingsFileName(moment), "заняты все имена этой минуты до _" + std::to_string(kMaxNumber));
}

}  // namespace

std::optional<std::string> SettingsFolderProblem(const std::filesystem::path& folder) {
  const platform::FileError error = platform::CheckWritableFolder(folder);
  if (!error) return std::nullopt;
  return "Нельзя сохранить файл настроек в папку " + platform::Utf8Of(folder) + ": " + FileProblemText(error) + ".";
}

std::string SaveNewSettingsFile(const std::filesystem::path& folder, const LocalDateTime& moment,
                                std::span<const std::uint8_t> bytes, const platform::TemporaryNamePart& namePart) {
  const std::string firstName = SettingsFileName(moment);
  // The temporary file's name begins with the first name and a dot.
  const platform::NewFile temporary = platform::WriteTemporaryFile(folder, firstName + ".", bytes, namePart);
  // No temporary file was created, so there is nothing to remove.
  if (temporary.error) FailSave(folder / firstName, FileProblemText(temporary.error));
  try {
    return TakeFirstFreeName(temporary.path, folder, moment);
  } catch (const SettingsFileSaveError&) {
    // The error_code overload keeps a failed removal from throwing over the save error, which is
    // then passed on.
    std::error_code ignored;
    std::filesystem::remove(temporary.path, ignored);
    throw;
  }
}

}  // namespace vortaboot::operations
