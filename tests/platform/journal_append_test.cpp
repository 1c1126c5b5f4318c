// The pieces an append is made of, on each system: how the journal ends,
// and taking back a write that failed halfway.

#include <gtest/gtest.h>

#include "platform/journal_file.h"
#include "temp_folder.h"

namespace vortaboot::platform {
namespace {

const std::string kWhole = "{\"n\":1}\n";
const std::string kHalf = "{\"n\":";

TEST(JournalAppend, TheEndIsSeenAndAHalfWriteIsTakenBackWhileNothingFollowsIt) {
  testing::TempFolder folder;
  const auto journal = folder / "journal.jsonl";
  std::string problem;
  {
    const auto open = OpenJournalForAppend(journal, problem);
    ASSERT_TRUE(open) << problem;
    EXPECT_TRUE(open->endsWithLineFeed()) << "an empty journal";
    EXPECT_EQ(open->append(kWhole, problem), kWhole.size());
    EXPECT_TRUE(open->endsWithLineFeed());
    EXPECT_EQ(open->append(kHalf, problem), kHalf.size());
    EXPECT_FALSE(open->endsWithLineFeed());
    EXPECT_TRUE(open->takeBack(kHalf.size()));
  }
  EXPECT_EQ(testing::ReadFileText(journal), kWhole);

  {
    const auto open = OpenJournalForAppend(journal, problem);
    ASSERT_TRUE(open) << problem;
    ASSERT_EQ(open->append(kHalf, problem), kHalf.size());
    // Another appender, kept waiting for its turn, appends after a while anyway.
    EXPECT_EQ(AppendLine(journal, kWhole), "");
    EXPECT_FALSE(open->takeBack(kHalf.size())) << "a record follows the half line";
  }
  EXPECT_EQ(testing::ReadFileText(journal), kWhole + kHalf + "\n" + kWhole);
}

}  // namespace
}  // namespace vortaboot::platform
