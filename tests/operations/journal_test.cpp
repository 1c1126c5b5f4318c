#include "operations/journal.h"

#include <gtest/gtest.h>

#include <thread>

#include "temp_folder.h"

namespace vortaboot::operations {
namespace {

JobRecord sample(int n) {
  return JobRecord{.time = "2026-12-11T17:30:00+03:00",
                   .programVersion = "1.2.3",
                   .job = "load-firmware",
                   .comNumber = 3,
                   .portDevice = "/dev/ttyUSB0",
                   .adapterUsbId = "0403:6001",
                   .adapterSerial = "A10KXYZ1",
                   .adapterUsbPath = "1-2.3",
                   .deviceType = 0x2A,
                   .deviceVersion = 0x0104,
                   .fileName = "new.rom",
                   .fileSize = 6151,
                   .fileSha256 = "ab",
                   .unit = "page",
                   .done = n,
                   .total = 3,
                   .durationSeconds = 4.25,
                   .outcome = "completed",
                   .message = "Загрузка окончена.",
                   .exitStatus = 0};
}

void expectSame(const JobRecord& got, const JobRecord& want) {
  EXPECT_EQ(ToJson(got), ToJson(want));
}

TEST(Journal, RecordsSurviveTheirLineAndTheLastOnesAreKept) {
  testing::TempFolder folder;
  const auto journal = folder / "state" / "vortaboot" / "journal.jsonl";
  for (int n = 0; n < 5; ++n) ASSERT_EQ(AppendToJournal(journal, sample(n)), "");
  const auto contents = ReadJournal(journal, 2);
  EXPECT_TRUE(contents.found);
  ASSERT_EQ(contents.records.size(), 2u);
  expectSame(contents.records[0], sample(3));
  expectSame(contents.records[1], sample(4));

  JobRecord absent = sample(0);
  absent.comNumber.reset();
  absent.exitStatus.reset();
  absent.fileSize.reset();
  EXPECT_EQ(AppendToJournal(journal, absent), "");
  expectSame(ReadJournal(journal, 1).records.at(0), absent);
}

TEST(Journal, LinesThatAreNotRecordsArePassedOverAndCounted) {
  testing::TempFolder folder;
  const auto journal = folder / "journal.jsonl";
  testing::WriteFileText(journal, JournalLine(sample(1)) + "{not json\n[1,2]\n\n" +
                                      "{\"job\": 5, \"port\": \"x\", \"progress\": {\"done\": \"many\"}}\n" +
                                      JournalLine(sample(2)));
  const auto contents = ReadJournal(journal, 10);
  EXPECT_EQ(contents.unreadableLines, 2u);
  ASSERT_EQ(contents.records.size(), 3u);
  EXPECT_EQ(contents.records[1].job, "") << "a field of the wrong kind is left empty";
  EXPECT_EQ(contents.records[1].done, 0);
  EXPECT_FALSE(ReadJournal(folder / "none.jsonl", 10).found);
}

TEST(Journal, TextThatIsNotUtf8IsKeptReadable) {
  JobRecord record = sample(0);
  record.fileName = "bad\xff\xfe.rom";
  const std::string line = JournalLine(record);
  EXPECT_EQ(line.back(), '\n');
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
  EXPECT_TRUE(nlohmann::json::accept(line));
}

// Appends from many writers at once must neither interleave nor be lost.
TEST(Journal, ConcurrentAppendsStayWholeLines) {
  testing::TempFolder folder;
  const auto journal = folder / "journal.jsonl";
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w) {
    writers.emplace_back([&, w] {
      for (int n = 0; n < 200; ++n) {
        JobRecord record = sample(n);
        record.message = std::string(1000 + w, 'x');
        AppendToJournal(journal, record);
      }
    });
  }
  for (auto& writer : writers) writer.join();
  const auto contents = ReadJournal(journal, 10000);
  EXPECT_EQ(contents.unreadableLines, 0u);
  EXPECT_EQ(contents.records.size(), 800u);
}

TEST(Journal, ALinkOrAFolderInThePlaceOfTheJournalIsNotWrittenThrough) {
  testing::TempFolder folder;
  std::filesystem::create_directory(folder / "folder.jsonl");
  EXPECT_NE(AppendToJournal(folder / "folder.jsonl", sample(0)), "");
  EXPECT_NE(AppendToJournal({}, sample(0)), "");
  const auto target = folder / "target";
  testing::WriteFileText(target, "kept\n");
  std::error_code noLinks;
  std::filesystem::create_symlink(target, folder / "linked.jsonl", noLinks);
  if (noLinks) GTEST_SKIP() << "no symbolic link can be made here: " << noLinks.message();
  EXPECT_NE(AppendToJournal(folder / "linked.jsonl", sample(0)), "");
  EXPECT_EQ(testing::ReadFileText(target), "kept\n");
}

}  // namespace
}  // namespace vortaboot::operations
