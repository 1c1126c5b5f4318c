/*
 * Drives TerminalHost through one firmware load, using the calls a job makes on its progress
 * window and on the host, and compares the text written under three settings. With redraw on,
 * progress is rewritten in place on one line cut to the column count. Without redraw every change
 * is a whole line, and quiet leaves only the closing message. A virtual clock moved one second per
 * page makes speed and time left exact: 2048 bytes a second reads as 2,0 КБ/с.
 */
#include "cli/terminal_host.h"

#include <gtest/gtest.h>

#include <sstream>

#include "virtual_clock.h"

namespace vortaboot::cli {
namespace {

using operations::WorkProgress;
using operations::WorkUnit;

TerminalOptions options(bool redraw, int columns, bool quiet) {
  TerminalOptions options;
  options.redrawProgress = redraw;
  options.columns = columns;
  options.quiet = quiet;
  return options;
}

// A job's course on one terminal, where standard output and error meet.
struct OneScreen {
  // Output and error go to one stream so that their order is kept as on a shared terminal. Screen
  // and clock are declared before host, so they already exist when host is built with them.
  explicit OneScreen(TerminalOptions options) : host(screen, screen, std::move(options), clock) {}

  // The label, cancel and gauge calls come in the order of a load: a wait for power with cancel
  // shown and no gauge, then identification, then the pages.
  void loadTwoPages() {
    auto progress = host.createProgressWindow();
    progress->setCancelVisible(true);
    progress->setLabel("Переподключите питание МК");
    progress->setGaugeVisible(false);
    host.deviceIdentified(0x2A, 0x0104);
    progress->setLabel("Загрузка прошивки...");
    progress->setGauge(0);
    progress->setGaugeVisible(true);
    progress->setCancelVisible(false);
    // Each page takes one virtual second and reports the bytes sent so far, 2048 per page, so the
    // speed stays at 2 KB/s and one page left gives 0:01.
    for (long page = 1; page <= 2; ++page) {
      clock.advance(1000);
      progress->setGauge(static_cast<int>(page * 50));
      host.workProgressed({WorkUnit::Page, page, 2, static_cast<std::uint64_t>(page) * 2048});
    }
    host.showInformation("Загрузка окончена.");
  }

  std::ostringstream screen;
  testing::VirtualClock clock;
  TerminalHost host;
};

// The device line starts on a fresh line, and at 60 columns the redrawn line drops the time left.
// The last progress line is ended before the closing message, so the message does not overwrite
// it.
TEST(TerminalHost, RedrawsInPlaceAndEndsTheLineBeforeTheClosingMessage) {
  OneScreen terminal(options(true, 60, false));
  terminal.loadTwoPages();
  const std::string text = terminal.screen.str();
  EXPECT_NE(text.find("\nМК: тип 0x2A, версия 0x0104\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\033[KЗагрузка прошивки... страница 1/2 50% 2,0 КБ/с\r"), std::string::npos)
      << "the time left does not fit 60 columns: " << text;
  EXPECT_TRUE(text.ends_with("\r\033[KЗагрузка прошивки... страница 2/2 100% 2,0 КБ/с\nЗагрузка окончена.\n"))
      << "the closing message on a line of its own: " << text;
}

// Without redraw the percent comes before the page count and the time left is kept; quiet hides
// all progress even with redraw on.
TEST(TerminalHost, WithoutATerminalWritesWholeLinesAndQuietOnlyTheResult) {
  OneScreen log(options(false, 80, false));
  log.loadTwoPages();
  EXPECT_EQ(log.screen.str(),
            "Переподключите питание МК\n"
            "МК: тип 0x2A, версия 0x0104\n"
            "Загрузка прошивки...\n"
            "Загрузка прошивки... 50% страница 1/2 2,0 КБ/с осталось 0:01\n"
            "Загрузка прошивки... 100% страница 2/2 2,0 КБ/с осталось 0:00\n"
            "Загрузка окончена.\n");

  OneScreen quiet(options(true, 80, true));
  quiet.loadTwoPages();
  EXPECT_EQ(quiet.screen.str(), "Загрузка окончена.\n");
}

}  // namespace
}  // namespace vortaboot::cli
