#include "platform/journal_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "platform/local_time.h"
#include "temp_folder.h"

namespace vortaboot::platform {
namespace {

// Sets environment variables for one test and puts them back afterwards.
class Environment {
 public:
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~Environment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      it->second ? ::setenv(it->first.c_str(), it->second->c_str(), 1) : ::unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// "2026-12-11T17:30:05+03:00": digits where the pattern has 'd'.
bool IsIso8601WithOffset(const std::string& text) {
  const std::string pattern = "dddd-dd-ddTdd:dd:dd+dd:dd";
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool fits = pattern[i] == 'd'   ? text[i] >= '0' && text[i] <= '9'
                      : pattern[i] == '+' ? text[i] == '+' || text[i] == '-'
                                          : text[i] == pattern[i];
    if (!fits) return false;
  }
  return true;
}

TEST(JournalFile, LivesInTheStateFolder) {
  struct Case {
    const char* state;
    const char* home;
    const char* journal;
  };
  for (const auto& [state, home, journal] : {
           Case{"/var/state", "/home/u", "/var/state/vortaboot/journal.jsonl"},
           Case{nullptr, "/home/u", "/home/u/.local/state/vortaboot/journal.jsonl"},
           Case{"relative/state", "/home/u", "/home/u/.local/state/vortaboot/journal.jsonl"},
           Case{nullptr, nullptr, ""},
       }) {
    Environment environment;
    environment.set("XDG_STATE_HOME", state);
    environment.set("HOME", home);
    EXPECT_EQ(JournalFile(), std::filesystem::path(journal)) << (state ? state : "-");
  }
}

// Files may grow no further than `bytes` while it lives: a write that
// crosses the limit is cut short, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, old_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  sighandler_t oldHandler_;
};

std::string record(char fill) { return "{\"message\":\"" + std::string(300, fill) + "\"}\n"; }

// A write cut short leaves nothing behind, so the next record lands on a
// line of its own and the journal holds no torn line at all.
TEST(JournalFile, AWriteCutShortIsTakenBack) {
  testing::TempFolder folder;
  const auto journal = folder / "journal.jsonl";
  ASSERT_EQ(AppendLine(journal, record('a')), "");
  {
    const FileSizeLimit full(record('a').size() + 100);
    EXPECT_EQ(AppendLine(journal, record('b')), "записана только часть строки (она убрана)");
  }
  EXPECT_EQ(testing::ReadFileText(journal), record('a'));
  ASSERT_EQ(AppendLine(journal, record('c')), "");
  EXPECT_EQ(testing::ReadFileText(journal), record('a') + record('c'));
}

// Appenders take turns; one that holds its turn for ever delays a record
// but cannot stop it.
TEST(JournalFile, AnAppenderHoldingItsTurnOnlyDelaysTheRecord) {
  testing::TempFolder folder;
  const auto journal = folder / "journal.jsonl";
  ASSERT_EQ(AppendLine(journal, record('a')), "");
  const int holder = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  EXPECT_EQ(AppendLine(journal, record('b')), "");
  ::close(holder);
  EXPECT_EQ(testing::ReadFileText(journal), record('a') + record('b'));
}

TEST(LocalTime, IsIso8601WithTheOffset) {
  Environment environment;
  for (const char* zone : {"UTC0", "MSK-3", "NST3:30"}) {
    environment.set("TZ", zone);
    ::tzset();
    const std::string now = LocalTimeIso8601();
    EXPECT_TRUE(IsIso8601WithOffset(now)) << now;
    const std::string offset = now.substr(now.size() - 6);
    EXPECT_EQ(offset, std::string(zone) == "UTC0" ? "+00:00" : std::string(zone) == "MSK-3" ? "+03:00" : "-03:30");
  }
  environment.set("TZ", nullptr);
  ::tzset();
}

}  // namespace
}  // namespace vortaboot::platform
