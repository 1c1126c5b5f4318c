// The journal's place and appends on Windows, the local time records carry.

#include <windows.h>
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <thread>

#include "platform/journal_file.h"
#include "platform/local_time.h"
#include "temp_folder.h"

namespace vortaboot::platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileText;
using testing::TempFolder;
using testing::WriteFileText;

// Sets one environment variable for a test and puts it back afterwards.
class EnvironmentVariable {
 public:
  // old_ is kept only when GetEnvironmentVariableW found a value that fit the buffer. A return of
  // 0 means unset, and then the destructor deletes the variable.
  EnvironmentVariable(const wchar_t* name, const wchar_t* value) : name_(name) {
    wchar_t old[32768];
    const DWORD length = ::GetEnvironmentVariableW(name, old, 32768);
    if (length > 0 && length < 32768) old_ = std::wstring(old, length);
    ::SetEnvironmentVariableW(name, value);
  }
  // Passing null removes the variable, so a variable that was unset before is unset again.
  ~EnvironmentVariable() { ::SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }

 private:
  // The caller's pointer is kept, not a copy, so it must outlive the object; the literal used here
  // does.
  const wchar_t* name_;
  std::optional<std::wstring> old_;
};

// Only an absolute LOCALAPPDATA gives a path, journal.jsonl in a vortaboot folder. A relative or
// unset value gives an empty path.
TEST(Win32Journal, LivesInTheLocalApplicationDataFolder) {
  struct Case {
    const wchar_t* localAppData;
    fs::path journal;
  };
  for (const auto& [localAppData, journal] : {
           Case{L"C:\\Users\\u\\AppData\\Local", L"C:\\Users\\u\\AppData\\Local\\vortaboot\\journal.jsonl"},
           Case{L"relative\\folder", {}},
           Case{nullptr, {}},
       }) {
    // Scoped to one loop pass, so the previous LOCALAPPDATA is back before the next case.
    EnvironmentVariable variable(L"LOCALAPPDATA", localAppData);
    EXPECT_EQ(JournalFile(), journal) << (localAppData ? fs::path(localAppData).string() : "-");
  }
}

// The journal's parent folder does not exist beforehand, so the first AppendLine has to create it.
// An empty returned string means success.
TEST(Win32Journal, AppendsWholeLinesAndMakesTheFolder) {
  TempFolder temp;
  const fs::path journal = temp.path() / L"\u0436\u0443\u0440\u043d\u0430\u043b" / L"journal.jsonl";
  EXPECT_EQ(AppendLine(journal, "{\"n\":1}\n"), "");
  EXPECT_EQ(AppendLine(journal, "{\"n\":2}\n"), "");
  // Both records are present in order, so the second call appended rather than rewrote.
  EXPECT_EQ(ReadFileText(journal), "{\"n\":1}\n{\"n\":2}\n");
}

// Records from processes running at once are appended whole, never over one another.
TEST(Win32Journal, AppendsFromSeveralWritersAtOnceKeepEveryLineWhole) {
  // Four threads, ids 'a' to 'd', each append 50 lines of 302 bytes: the id, 300 'x' characters
  // and a newline.
  TempFolder temp;
  const fs::path journal = temp.path() / L"journal.jsonl";
  const std::string line(300, 'x');
  std::vector<std::thread> writers;
  for (char id = 'a'; id < 'e'; ++id) {
    // id is captured by value because the loop variable moves on. journal and line are captured by
    // reference and outlive the threads, which are joined below.
    writers.emplace_back([&, id] {
      for (int i = 0; i < 50; ++i) EXPECT_EQ(AppendLine(journal, id + line + "\n"), "");
    });
  }
  for (auto& writer : writers) writer.join();
  std::istringstream text(ReadFileText(journal));
  int lines = 0;
  // After the id byte, each line must be exactly the 300 x's; an interleaved append would break a
  // line's length or put an id inside another line.
  for (std::string read; std::getline(text, read); ++lines) EXPECT_EQ(read.substr(1), line) << lines;
  // 4 writers times 50 appends is 200 lines, so no append was lost.
  EXPECT_EQ(lines, 4 * 50);
}

TEST(Win32Journal, RefusesAFolderInTheFilesPlace) {
  TempFolder temp;
  const fs::path journal = temp.path() / L"journal.jsonl";
  // A folder standing in the journal's place must make AppendLine return a message instead of
  // succeeding.
  fs::create_directory(journal);
  EXPECT_NE(AppendLine(journal, "{}\n"), "");
}

TEST(Win32Journal, NeverWritesOrReadsThroughALink) {
  TempFolder temp;
  const fs::path target = temp.path() / L"elsewhere.txt";
  WriteFileText(target, "kept\n");
  const fs::path journal = temp.path() / L"journal.jsonl";
  // With flags 0, CreateSymbolicLinkW needs the symbolic-link privilege, so the test skips where
  // no link can be made.
  if (!::CreateSymbolicLinkW(journal.c_str(), target.c_str(), 0) || !fs::is_symlink(journal)) {
    GTEST_SKIP() << "no symbolic links here";
  }
  // A non-empty result means AppendLine refused the link, and the target keeps its single line.
  EXPECT_NE(AppendLine(journal, "{}\n"), "");
  EXPECT_EQ(ReadFileText(target), "kept\n");
  EXPECT_EQ(ReadJournalEnd(journal, 100).error.problem, FileProblem::NotRegularFile) << "nor read through";
}

// Only a plain file is read, and of a long one only its end.
TEST(Win32Journal, ReadsOnlyAPlainFileAndOnlyItsEnd) {
  TempFolder temp;
  const fs::path journal = temp.path() / L"journal.jsonl";
  WriteFileText(journal, "{\"n\":1}\n{\"n\":2}\n");
  // A limit of 100 covers the 16-byte file, so nothing is cut.
  const JournalEnd whole = ReadJournalEnd(journal, 100);
  EXPECT_FALSE(whole.error);
  EXPECT_FALSE(whole.cut);
  EXPECT_EQ(whole.text, "{\"n\":1}\n{\"n\":2}\n");
  // With a limit of 9, only the last 9 of the 16 bytes come back: the newline ending the first
  // record plus the whole 8-byte second record. cut is set.
  const JournalEnd end = ReadJournalEnd(journal, 9);
  EXPECT_TRUE(end.cut);
  EXPECT_EQ(end.text, "\n{\"n\":2}\n");

  fs::create_directory(temp.path() / L"folder.jsonl");
  EXPECT_EQ(ReadJournalEnd(temp.path() / L"folder.jsonl", 100).error.problem, FileProblem::IsFolder);
  EXPECT_EQ(ReadJournalEnd(temp.path() / L"none.jsonl", 100).error.problem, FileProblem::NotFound);
}

// FILETIME counts 100-nanosecond intervals, so dividing by 10,000,000 gives whole seconds. Only
// differences of two results are used, so the starting point cancels out.
long long SecondsSinceEpoch(const SYSTEMTIME& time) {
  FILETIME file{};
  ::SystemTimeToFileTime(&time, &file);
  return static_cast<long long>((ULARGE_INTEGER{{file.dwLowDateTime, file.dwHighDateTime}}.QuadPart) / 10'000'000ULL);
}

// The local time less its offset is the UTC time now: a wrong sign or a
// wrong unit in the offset shows.
TEST(Win32LocalTime, IsIso8601WhoseOffsetLeadsBackToUtc) {
  const std::string now = LocalTimeIso8601();
  SYSTEMTIME utc{};
  ::GetSystemTime(&utc);
  // The fields are read as unsigned, matching %u.
  unsigned year, month, day, hour, minute, second, offsetHours, offsetMinutes;
  char sign = 0;
  int end = 0;
  // All nine fields must convert. %n stores the position without being counted, and the next check
  // compares that position with the string's length, so no trailing text may follow.
  ASSERT_EQ(std::sscanf(now.c_str(), "%4u-%2u-%2uT%2u:%2u:%2u%c%2u:%2u%n", &year, &month, &day, &hour, &minute, &second,
                        &sign, &offsetHours, &offsetMinutes, &end),
            9)
      << now;
  EXPECT_EQ(static_cast<std::size_t>(end), now.size()) << now;
  // Matching the sample's length also forces two-digit fields, since %2u would accept a single
  // digit.
  EXPECT_EQ(now.size(), std::string("2026-12-11T17:30:05+03:00").size()) << now;
  ASSERT_TRUE(sign == '+' || sign == '-') << now;
  SYSTEMTIME local{};
  local.wYear = static_cast<WORD>(year);
  local.wMonth = static_cast<WORD>(month);
  local.wDay = static_cast<WORD>(day);
  local.wHour = static_cast<WORD>(hour);
  local.wMinute = static_cast<WORD>(minute);
  local.wSecond = static_cast<WORD>(second);
  // The offset in signed seconds: +03:00 gives 10800, and -05:30 gives -19800.
  const long long offset = (sign == '-' ? -1 : 1) * static_cast<long long>(offsetHours * 3600 + offsetMinutes * 60);
  // Local time minus the offset must equal UTC. For example, 17:30:05 at +03:00 less 10800 s is
  // 14:30:05. The 5-second allowance covers the time between the two clock reads.
  EXPECT_LE(std::llabs(SecondsSinceEpoch(local) - offset - SecondsSinceEpoch(utc)), 5) << now;
}

}  // namespace
}  // namespace vortaboot::platform
