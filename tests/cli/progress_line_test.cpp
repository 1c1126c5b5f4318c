#include "cli/progress_line.h"

#include <gtest/gtest.h>

namespace vortaboot::cli {
namespace {

using operations::WorkProgress;
using operations::WorkUnit;

ProgressView loading() {
  ProgressView view;
  view.phase = "Загрузка прошивки...";
  view.percent = 38;
  view.work = WorkProgress{WorkUnit::Page, 12, 32, 12 * 2048};
  view.secondsInPhase = 15;
  return view;
}

TEST(ProgressLine, ShowsPhaseCountPercentRateAndTimeLeft) {
  EXPECT_EQ(ProgressLine(loading(), 200),
            "Загрузка прошивки... страница 12/32 38% 1,6 КБ/с осталось 0:25 [#######.............]");
  auto blocks = loading();
  blocks.work = WorkProgress{WorkUnit::Block, 1, 127, 32};
  blocks.secondsInPhase = 0.05;
  blocks.percent = 1;
  EXPECT_EQ(ProgressLine(blocks, 200),
            "Загрузка прошивки... блок 1/127 1% 640 Б/с осталось 0:06 [....................]");
  auto hour = loading();
  hour.secondsInPhase = 12000;
  EXPECT_NE(ProgressLine(hour, 200).find("осталось 5:33:20"), std::string::npos) << ProgressLine(hour, 200);
  ProgressView waiting;
  waiting.phase = "Переподключите питание МК";
  EXPECT_EQ(ProgressLine(waiting, 80), "Переподключите питание МК");
}

// Time left is rounded to the nearest second, and hours appear from the
// first whole hour on.
TEST(ProgressLine, TimeLeftIsRoundedToTheNearestSecondAndShowsHours) {
  const struct {
    double seconds;
    const char* shown;
  } cases[] = {
      {2.4, "0:02"},     {2.6, "0:03"},         {59.4, "0:59"},        {59.6, "1:00"},
      {599.6, "10:00"},  {3599.4, "59:59"},     {3599.6, "1:00:00"},   {3600, "1:00:00"},
      {3661, "1:01:01"}, {86399.4, "23:59:59"}, {360000, "100:00:00"},
  };
  for (const auto& c : cases) {
    ProgressView view;
    // One unit done of two: the unit done took as long as the one left will.
    view.work = WorkProgress{WorkUnit::Page, 1, 2, 2048};
    view.secondsInPhase = c.seconds;
    const std::string line = ProgressLine(view, 200);
    EXPECT_TRUE(line.ends_with(std::string(" осталось ") + c.shown)) << c.seconds << ": " << line;
  }
}

// The line must never reach the last column, or the terminal wraps it and
// every redraw leaves a line behind.
TEST(ProgressLine, FitsEveryWidthDroppingTheLeastImportantFirst) {
  for (int columns = 1; columns <= 120; ++columns) {
    const std::string line = ProgressLine(loading(), columns);
    EXPECT_LE(DisplayWidth(line), static_cast<std::size_t>(std::max(columns - 1, 0))) << columns << ": " << line;
  }
  EXPECT_EQ(ProgressLine(loading(), 80), "Загрузка прошивки... страница 12/32 38% 1,6 КБ/с осталось 0:25");
  EXPECT_EQ(ProgressLine(loading(), 60), "Загрузка прошивки... страница 12/32 38% 1,6 КБ/с");
  EXPECT_EQ(ProgressLine(loading(), 40), "Загрузка прошивки... страница 12/32 38%");
  EXPECT_EQ(ProgressLine(loading(), 30), "Загрузка прошивки... 38%");
  EXPECT_EQ(ProgressLine(loading(), 12), "Загруз… 38%");
}

}  // namespace
}  // namespace vortaboot::cli
