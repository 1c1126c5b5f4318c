#include "cli/journal_command.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli/exit_codes.h"
#include "operations/journal.h"
#include "special_files.h"
#include "temp_folder.h"

namespace vortaboot::cli {
namespace {

namespace fs = std::filesystem;

struct Printed {
  int status;
  std::string output;
  std::string errors;
};

Printed printJournal(const fs::path& journal, std::vector<std::string> arguments = {}) {
  arguments.insert(arguments.begin(), "journal");
  std::ostringstream out, err;
  const int status = PrintJournal(ParseCommandLine(arguments), journal, out, err);
  return {status, out.str(), err.str()};
}

operations::JobRecord hostileRecord() {
  operations::JobRecord record;
  record.time = "2026-12-11T17:30:00+03:00";
  record.job = "load-firmware\r";
  record.comNumber = 1;
  record.fileName = "\x1b]0;owned\x07\x1b[2Jfw\xff.rom";
  record.fileSha256 = "abcdef0123456789";
  record.unknownOutcome = "completed\x1b[31m";  // a word no version writes
  record.message = "ok";
  return record;
}

// Whatever stands in the journal's place, reading it neither blocks nor
// runs on for ever, and a journal that is there but cannot be read is a
// failure with its reason, never an empty journal.
TEST(JournalCommand, AJournalThatCannotBeReadIsAFailureWithItsReason) {
  testing::TempFolder folder;
  const fs::path pipe = folder / "pipe.jsonl";
  const fs::path device = folder / "device.jsonl";
  const fs::path unreadable = folder / "unreadable.jsonl";
  fs::create_directory(folder / "folder.jsonl");
  testing::WriteFileText(unreadable, operations::JournalLine(hostileRecord()));
  fs::permissions(unreadable, fs::perms::none);
  const bool canMakePipe = testing::MakePipe(pipe);
  const bool canMakeDevice = testing::MakeEmptyCharacterDevice(device);
  std::error_code noLink;
  fs::create_symlink(device, folder / "linked-device.jsonl", noLink);

  struct Case {
    fs::path journal;
    bool applies;
    std::string reason;
  };
  for (const auto& [journal, applies, reason] : {
           Case{folder / "folder.jsonl", true, "это папка, а не файл"},
           Case{pipe, canMakePipe, "это не обычный файл"},
           Case{device, canMakeDevice, "это не обычный файл"},
           Case{folder / "linked-device.jsonl", canMakeDevice && !noLink, "это не обычный файл"},
           Case{unreadable, !std::ifstream(unreadable).is_open(), "нет прав доступа"},
       }) {
    if (!applies) continue;  // a pipe, device or lock-out this system or user cannot make
    for (const bool json : {false, true}) {
      const auto printed =
          printJournal(journal, json ? std::vector<std::string>{"--json"} : std::vector<std::string>{});
      EXPECT_EQ(printed.status, kJobFailed) << journal;
      EXPECT_EQ(printed.output, "") << journal;
      EXPECT_NE(printed.errors.find("не прочитан: " + reason), std::string::npos) << printed.errors;
    }
  }

  const auto missing = printJournal(folder / "none.jsonl");
  EXPECT_EQ(missing.status, kSuccess) << "no journal yet: no job has been journalled";
  EXPECT_NE(missing.output.find("Журнал пуст"), std::string::npos);
  EXPECT_EQ(printJournal(folder / "none.jsonl", {"--json"}).output, "[]\n");
}

// The table shows escape sequences, carriage returns and bytes that are not
// UTF-8 as \xHH, so that a record cannot steer the terminal; the JSON keeps
// them exactly.
TEST(JournalCommand, ControlCharactersAreShownEscapedAndTheJsonKeepsThem) {
  testing::TempFolder folder;
  const fs::path journal = folder / "journal.jsonl";
  ASSERT_EQ(operations::AppendToJournal(journal, hostileRecord()), "");

  const auto table = printJournal(journal);
  ASSERT_EQ(table.status, kSuccess) << table.errors;
  for (const char c : table.output) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE((byte >= 0x20 && byte != 0x7F) || c == '\n') << "control byte " << int(byte) << " in " << table.output;
  }
  for (const char* shown : {"load-firmware\\x0D", "\\x1B]0;owned\\x07\\x1B[2Jfw\\xFF.rom", "completed\\x1B[31m"}) {
    EXPECT_NE(table.output.find(shown), std::string::npos) << shown << " in " << table.output;
  }

  const auto json = printJournal(journal, {"--json"});
  const auto records = nlohmann::json::parse(json.output);
  ASSERT_EQ(records.size(), 1u);
  const auto back = operations::JobRecordFromJson(records[0]);
  EXPECT_EQ(back.fileName, hostileRecord().fileName);
  EXPECT_EQ(back.job, hostileRecord().job);
  EXPECT_EQ(back.outcome, operations::JobOutcome::Unknown);
  EXPECT_EQ(back.unknownOutcome, hostileRecord().unknownOutcome);
}

}  // namespace
}  // namespace vortaboot::cli
