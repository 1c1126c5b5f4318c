#include "platform/journal_file.h"

namespace vortaboot::platform {

std::string AppendLine(const std::filesystem::path& file, const std::string& line) {
  std::string problem;
  const auto journal = OpenJournalForAppend(file, problem);
  return journal ? AppendLine(*journal, line) : problem;
}

// A record always begins a line: one torn by a full disk or a killed
// process costs only itself, never the record that follows it.
std::string AppendLine(AppendableJournal& journal, const std::string& line) {
  const std::string whole = journal.endsWithLineFeed() ? line : "\n" + line;
  std::string problem;
  const std::size_t written = journal.append(whole, problem);
  if (written == whole.size()) return "";
  if (written > 0 && journal.takeBack(written)) return problem + " (она убрана)";
  return problem;
}

}  // namespace vortaboot::platform
