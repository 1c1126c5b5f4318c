#include "cli/exit_codes.h"

#include <gtest/gtest.h>

namespace vortaboot::cli {
namespace {

using operations::JobOutcome;

// The documented exit statuses, from the outcome: a stop gives its signal's
// status, and nothing but a completed job is ever 0.
TEST(ExitStatus, EachOutcomeHasItsDocumentedStatus) {
  constexpr int kSigint = 130, kSigterm = 143, kNoStop = 0;
  const struct {
    JobOutcome outcome;
    int stopStatus;
    int status;
  } cases[] = {
      {JobOutcome::Completed, kNoStop, 0},     {JobOutcome::Failed, kNoStop, 1},
      {JobOutcome::NoFreePort, kNoStop, 1},    {JobOutcome::NoFile, kNoStop, 2},
      {JobOutcome::Refused, kNoStop, 2},       {JobOutcome::WaitExpired, kNoStop, 3},
      {JobOutcome::Interrupted, kSigint, 130}, {JobOutcome::Interrupted, kSigterm, 143},
      {JobOutcome::Cancelled, kSigint, 130},   {JobOutcome::Interrupted, kNoStop, 1},
      {JobOutcome::Cancelled, kNoStop, 1},     {JobOutcome::Unknown, kNoStop, 1},
      {JobOutcome::Completed, kSigint, 0},     {JobOutcome::Failed, kSigterm, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExitStatusOf(c.outcome, c.stopStatus), c.status)
        << operations::OutcomeName(c.outcome) << " stop " << c.stopStatus;
  }
}

}  // namespace
}  // namespace vortaboot::cli
