#include "operations/journal.h"

#include <deque>
#include <fstream>

#include "platform/journal_file.h"

namespace vortaboot::operations {

std::string JournalLine(const JobRecord& record) {
  return ToJson(record).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string AppendToJournal(const std::filesystem::path& journal, const JobRecord& record) {
  if (journal.empty()) return "Журнал не записан: не задана папка для него (HOME или XDG_STATE_HOME).";
  const std::string problem = platform::AppendLine(journal, JournalLine(record));
  return problem.empty() ? "" : "Журнал " + journal.string() + " не записан: " + problem + ".";
}

JournalContents ReadJournal(const std::filesystem::path& journal, std::size_t last) {
  JournalContents contents;
  std::ifstream in(journal, std::ios::binary);
  if (!in) return contents;
  contents.found = true;
  std::deque<JobRecord> kept;
  std::string line;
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
