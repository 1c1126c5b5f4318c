/*
 * Tests the job journal, a file with one JSON record per line. AppendToJournal adds a JobRecord
 * and returns an empty string on success or an error text otherwise; JournalLine renders one
 * record with its newline. ReadJournal returns the last records up to a count, and reports whether
 * the file was found, how many lines it could not read, and whether a byte limit cut the read
 * short. Records are compared through ToJson, and the cases cover optional fields, foreign lines,
 * names that are not UTF-8, the schema field, a torn last line, large files, concurrent writers
 * and paths that are folders, links or empty.
 */
#include "operations/journal.h"

#include <gtest/gtest.h>

#include <thread>

#include "temp_folder.h"

namespace vortaboot::operations {
namespace {

// Records differ only in done, so a record read back can be matched to the order it was appended
// in.
JobRecord sample(int n) {
  return JobRecord{.time = "2026-12-11T17:30:00+03:00",
                   .programVersion = "1.2.3",
                   .job = "load-firmware",
                   .comNumber = 3,
                   .portDevice = "/dev/ttyUSB0",
                   .adapterUsbId = "0403:6001",
                   .adapterSerial = "A10KXYZ1",
                   .adapterUsbPath = "1-2.3",
                   .adapterLatencyMs = 1,
                   .deviceType = 0x2A,
                   .deviceVersion = 0x0104,
                   .fileName = "new.rom",
                   .fileSize = 6151,
                   .fileSha256 = "ab",
                   .unit = "page",
                   .done = n,
                   .total = 3,
                   .durationSeconds = 4.25,
                   .outcome = JobOutcome::Completed,
                   .unknownOutcome = "",
                   .message = "Загрузка окончена.",
                   .exitStatus = 0};
}

// Two records count as the same when they serialize to the same JSON.
void expectSame(const JobRecord& got, const JobRecord& want) { EXPECT_EQ(ToJson(got), ToJson(want)); }

TEST(Journal, RecordsSurviveTheirLineAndTheLastOnesAreKept) {
  testing::TempFolder folder;
  // The state folders do not exist yet, so a successful append must create them.
  const auto journal = folder / "state" / "vortaboot" / "journal.jsonl";
  for (int n = 0; n < 5; ++n) ASSERT_EQ(AppendToJournal(journal, sample(n)), "");
  // With a limit of 2 the last two records come back in file order, 3 then 4.
  const auto contents = ReadJournal(journal, 2);
  EXPECT_TRUE(contents.found);
  ASSERT_EQ(contents.records.size(), 2u);
  expectSame(contents.records[0], sample(3));
  expectSame(contents.records[1], sample(4));

  // Optional fields left empty must read back as empty, not as zero.
  JobRecord absent = sample(0);
  absent.comNumber.reset();
  absent.exitStatus.reset();
  absent.fileSize.reset();
  absent.adapterLatencyMs.reset();
  EXPECT_EQ(AppendToJournal(journal, absent), "");
  expectSame(ReadJournal(journal, 1).records.at(0), absent);
  EXPECT_FALSE(ToJson(absent)["port"].contains("latency_ms")) << "a latency not known is left out";
}

TEST(Journal, LinesThatAreNotRecordsArePassedOverAndCounted) {
  testing::TempFolder folder;
  const auto journal = folder / "journal.jsonl";
  // Of the lines between the two records, "{not json" and "[1,2]" are counted as unreadable, the
  // empty line is not counted, and the object with wrong-typed fields still yields a record: 2
  // unreadable, 3 records.
  testing::WriteFileText(journal, JournalLine(sample(1)) + "{not json\n[1,2]\n\n" +
                                      "{\"job\": 5, \"port\": \"x\", \"progress\": {\"done\": \"many\"}}\n" +
                                      JournalLine(sample(2)));
  const auto contents = ReadJournal(journal, 10);
  EXPECT_EQ(contents.unreadableLines, 2u);
  ASSERT_EQ(contents.records.size(), 3u);
  EXPECT_EQ(contents.records[1].job, "") << "a field of the wrong kind is left empty";
  EXPECT_EQ(contents.records[1].done, 0);
  // A missing journal is reported as not found, not as a fault.
  EXPECT_FALSE(ReadJournal(folder / "none.jsonl", 10).found);
}

// A name that is not UTF-8 stays readable in the record and comes back
// byte for byte; a name that is UTF-8 gets nothing more.
TEST(Journal, NamesThatAreNotUtf8AreKeptReadableAndExact) {
  JobRecord record = sample(0);
  record.fileName = "bad\xff\xfe.rom";
  record.portDevice = "/dev/tty\xd0";
  record.message = "Файл bad\xff\xfe.rom прочитан.";
  const std::string line = JournalLine(record);
  EXPECT_EQ(line.back(), '\n');
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
  ASSERT_TRUE(nlohmann::json::accept(line));
  const auto json = nlohmann::json::parse(line);
  // A name that is not UTF-8 is stored in the same \xHH form PrintableText uses, with name_hex
  // holding its raw bytes in lower-case hex; reading back restores the bytes from that hex.
  EXPECT_EQ(json["file"]["name"], "bad\\xFF\\xFE.rom");
  EXPECT_EQ(json["file"]["name_hex"], "626164fffe2e726f6d");
  EXPECT_EQ(json["port"]["device"], "/dev/tty\\xD0");
  EXPECT_EQ(json["port"]["device_hex"], "2f6465762f747479d0");
  EXPECT_EQ(json["message"], "Файл bad\\xFF\\xFE.rom прочитан.");
  const JobRecord back = JobRecordFromJson(json);
  EXPECT_EQ(back.fileName, record.fileName);
  EXPECT_EQ(back.portDevice, record.portDevice);

  const auto plain = nlohmann::json::parse(JournalLine(sample(0)));
  // The exact objects show that no hex key is added for UTF-8 names.
  EXPECT_EQ(plain["file"], (nlohmann::json{{"name", "new.rom"}, {"size", 6151}, {"sha256", "ab"}}));
  EXPECT_EQ(plain["port"], (nlohmann::json{{"com", 3},
                                           {"device", "/dev/ttyUSB0"},
                                           {"usb_id", "0403:6001"},
                                           {"usb_path", "1-2.3"},
                                           {"latency_ms", 1},
                                           {"usb_serial", "A10KXYZ1"}}))
      << "a name in UTF-8 has no hex beside it";
  auto badHex = plain;
  badHex["file"]["name_hex"] = "6x";
  // Invalid hex is ignored and the name field is used instead.
  EXPECT_EQ(JobRecordFromJson(badHex).fileName, "new.rom") << "hex that is no hex is passed over";
}

// Each record says its layout's version; one written before records did,
// without it, reads the same as one with it.
TEST(Journal, RecordsCarryTheirSchemaAndOlderOnesWithoutItStillRead) {
  auto json = nlohmann::json::parse(JournalLine(sample(2)));
  EXPECT_EQ(json["schema"], 1);
  json.erase("schema");
  const JobRecord older = JobRecordFromJson(json);
  expectSame(older, sample(2));
  EXPECT_EQ(older.outcome, JobOutcome::Completed);
  // A record read without schema is written back with schema 1.
  EXPECT_EQ(ToJson(older)["schema"], 1) << "given back in this version's layout";
}

// A record never glues onto a line a failed write left without its end:
// the torn line costs only itself.
TEST(Journal, ARecordAfterATornLineStartsALineOfItsOwn) {
  testing::TempFolder folder;
  const auto journal = folder / "journal.jsonl";
  const std::string first = JournalLine(sample(1));
  // The first 40 bytes of a line with no newline stand for a write that stopped partway.
  const std::string torn = JournalLine(sample(2)).substr(0, 40);
  testing::WriteFileText(journal, first + torn);
  ASSERT_EQ(AppendToJournal(journal, sample(3)), "");
  // The append puts a newline first because the file did not end with one, so only the torn line
  // is lost.
  EXPECT_EQ(testing::ReadFileText(journal), first + torn + "\n" + JournalLine(sample(3)));
  const auto contents = ReadJournal(journal, 10);
  EXPECT_EQ(contents.unreadableLines, 1u);
  ASSERT_EQ(contents.records.size(), 2u);
  expectSame(contents.records[1], sample(3));
}

// A journal larger than the limit is read from its end; the line the read
// starts inside is no record, and no fault either.
TEST(Journal, OnlyTheEndOfALargeJournalIsRead) {
  testing::TempFolder folder;
  const auto journal = folder / "journal.jsonl";
  std::string text;
  for (int n = 0; n < 100; ++n) text += JournalLine(sample(n));
  testing::WriteFileText(journal, text);
  const std::size_t lineSize = JournalLine(sample(99)).size();
  struct Case {
    std::uintmax_t limit;
    std::size_t records;
    bool cut;
  };
  for (const auto& [limit, records, cut] : {
           Case{lineSize * 10 + lineSize / 2, 10, true},
           Case{lineSize * 10, 10, true},
           Case{text.size(), 100, false},
       }) {
    const auto contents = ReadJournal(journal, 1000, limit);
    EXPECT_EQ(contents.cut, cut) << limit;
    EXPECT_EQ(contents.unreadableLines, 0u) << limit;
    ASSERT_EQ(contents.records.size(), records) << limit;
    // The first record kept is sample(100 - records), 90 in the cut cases.
    expectSame(contents.records.front(), sample(static_cast<int>(100 - records)));
    expectSame(contents.records.back(), sample(99));
  }
}

// Appends from many writers at once must neither interleave nor be lost.
TEST(Journal, ConcurrentAppendsStayWholeLines) {
  testing::TempFolder folder;
  const auto journal = folder / "journal.jsonl";
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w) {
    // Messages of 1000 + w bytes make each line long and tell the writers apart, so interleaved
    // writes would show up as unreadable lines.
    writers.emplace_back([&, w] {
      for (int n = 0; n < 200; ++n) {
        JobRecord record = sample(n);
        record.message = std::string(1000 + w, 'x');
        // The result is not checked here; the count of 800 at the end catches any lost append.
        AppendToJournal(journal, record);
      }
    });
  }
  for (auto& writer : writers) writer.join();
  const auto contents = ReadJournal(journal, 10000);
  EXPECT_EQ(contents.unreadableLines, 0u);
  // 4 writers times 200 appends each.
  EXPECT_EQ(contents.records.size(), 800u);
}

TEST(Journal, ALinkOrAFolderInThePlaceOfTheJournalIsNotWrittenThrough) {
  testing::TempFolder folder;
  std::filesystem::create_directory(folder / "folder.jsonl");
  EXPECT_NE(AppendToJournal(folder / "folder.jsonl", sample(0)), "");
  // An empty path is refused as well.
  EXPECT_NE(AppendToJournal({}, sample(0)), "");
  const auto target = folder / "target";
  testing::WriteFileText(target, "kept\n");
  std::error_code noLinks;
  std::filesystem::create_symlink(target, folder / "linked.jsonl", noLinks);
  // Some file systems or accounts cannot create symbolic links, so the rest is skipped there.
  if (noLinks) GTEST_SKIP() << "no symbolic link can be made here: " << noLinks.message();
  EXPECT_NE(AppendToJournal(folder / "linked.jsonl", sample(0)), "");
  // The refused append must leave the link's target untouched.
  EXPECT_EQ(testing::ReadFileText(target), "kept\n");
}

}  // namespace
}  // namespace vortaboot::operations
