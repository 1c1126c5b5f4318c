#include "operations/journal.h"

#include <deque>
#include <sstream>

#include "platform/journal_file.h"
#include "platform/utf8_path.h"

namespace vortaboot::operations {

std::string JournalLine(const JobRecord& record) {
  return ToJson(record).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string AppendToJournal(const std::filesystem::path& journal, const JobRecord& record) {
  if (journal.empty()) return "Журнал не записан: не задана папка для него (HOME или XDG_STATE_HOME).";
  const std::string problem = platform::AppendLine(journal, JournalLine(record));
  return problem.empty() ? "" : "Журнал " + platform::Utf8Of(journal) + " не записан: " + problem + ".";
}

JournalContents ReadJournal(const std::filesystem::path& journal, std::size_t last, std::uintmax_t readLimit) {
  JournalContents contents;
  // One byte more, to see whether the first line read is whole: a read
  // that starts inside the file starts inside a line, unless the byte
  // before it ends one.
  const auto end = platform::ReadJournalEnd(journal, readLimit + 1);
  contents.found = end.error.problem != platform::FileProblem::NotFound;
  contents.error = end.error;
  contents.cut = end.cut;
  if (end.error) return contents;
  std::istringstream in(end.text);
  std::string line;
  if (end.cut) std::getline(in, line);
  std::deque<JobRecord> kept;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const auto json = nlohmann::json::parse(line, nullptr, false);
    if (!json.is_object()) {
      ++contents.unreadableLines;
      continue;
    }
    kept.push_back(JobRecordFromJson(json));
    if (kept.size() > last) kept.pop_front();
  }
  contents.records.assign(kept.begin(), kept.end());
  return contents;
}

}  // namespace vortaboot::operations
