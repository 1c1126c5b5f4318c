#include "operations/job_outcome.h"

#include <gtest/gtest.h>

#include "operations/job_record.h"

namespace vortaboot::operations {
namespace {

// Stored journals hold these words: each outcome keeps its word, and the
// word reads back as the outcome. Both refusals share "error", which reads
// back as Refused.
TEST(JobOutcome, EachOutcomeKeepsItsJournalWordBothWays) {
  const struct {
    JobOutcome outcome;
    const char* word;
    JobOutcome readBack;
  } cases[] = {
      {JobOutcome::Completed, "completed", JobOutcome::Completed},
      {JobOutcome::Failed, "failed", JobOutcome::Failed},
      {JobOutcome::Cancelled, "cancelled", JobOutcome::Cancelled},
      {JobOutcome::NoFile, "no-file", JobOutcome::NoFile},
      {JobOutcome::Interrupted, "interrupted", JobOutcome::Interrupted},
      {JobOutcome::WaitExpired, "wait-expired", JobOutcome::WaitExpired},
      {JobOutcome::Refused, "error", JobOutcome::Refused},
      {JobOutcome::NoFreePort, "error", JobOutcome::Refused},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(OutcomeName(c.outcome), c.word);
    EXPECT_EQ(ParseOutcome(c.word), c.readBack) << c.word;
  }
}

// A word from a later version, a damaged one or none at all is never read
// as any outcome known here, least of all as a success.
TEST(JobOutcome, AnyOtherWordIsUnknown) {
  for (const char* word : {"", "Completed", "completed ", "complete", "success", "ok", "0", "error\n",
                           "completed\x1b[31m", "unrecognized"}) {
    EXPECT_EQ(ParseOutcome(word), JobOutcome::Unknown) << word;
  }
  EXPECT_STREQ(OutcomeName(JobOutcome::Unknown), "");
}

// Through a whole record: a known word comes back as its outcome; an
// unknown one stays exactly what was read, and is written back so.
TEST(JobOutcome, ARecordKeepsItsOutcomeAndAnUnknownWordAsRead) {
  for (const char* word : {"wait-expired", "error", "aborted-by-robot", ""}) {
    nlohmann::json json = ToJson(JobRecord{});
    json["outcome"] = word;
    const JobRecord back = JobRecordFromJson(json);
    EXPECT_EQ(OutcomeWord(back), word);
    EXPECT_EQ(ToJson(back)["outcome"], word);
    EXPECT_EQ(back.outcome == JobOutcome::Unknown, ParseOutcome(word) == JobOutcome::Unknown) << word;
  }
  JobRecord completed;
  completed.outcome = JobOutcome::Completed;
  nlohmann::json noOutcome = ToJson(completed);
  noOutcome.erase("outcome");
  EXPECT_EQ(JobRecordFromJson(noOutcome).outcome, JobOutcome::Unknown) << "a record without one";
  noOutcome["outcome"] = 0;
  EXPECT_EQ(JobRecordFromJson(noOutcome).outcome, JobOutcome::Unknown) << "one that is no word";
}

}  // namespace
}  // namespace vortaboot::operations
