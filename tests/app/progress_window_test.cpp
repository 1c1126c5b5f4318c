// The progress window as a job gets it from the window: over the main
// window, on top, without border icons, and cancelled only by its button.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QPushButton>
#include <QTest>

#include "app/qt/progress_form.h"
#include "app/qt/window_host.h"
#include "scripted_dialogs.h"

namespace vortaboot::app {
namespace {

// The main window is shown at a fixed size and place, so the progress window's centring has a
// known reference. The file dialogs are only handed to WindowHost; no test here opens them.
struct HostRig {
  HostRig() {
    mainWindow.setFixedSize(810, 249);
    mainWindow.move(37, 90);
    mainWindow.show();
  }
  QWidget mainWindow;
  QFileDialog firmware;
  QFileDialog settings;
  testing::ScriptedDialogs dialogs;
  // Declared last because members are built in declaration order and the host is built from the
  // members above.
  WindowHost host{mainWindow, dialogs, {firmware, settings}};
};

TEST(ProgressWindow, OpensWithoutBlockingCentredOverTheMainWindowAndStaysOnTop) {
  HostRig rig;
  auto window = rig.host.createProgressWindow();
  auto* form = dynamic_cast<TProgressForm*>(window.get());
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->isModal());
  const QPoint offset = form->frameGeometry().center() - rig.mainWindow.frameGeometry().center();
  // One pixel of rounding is allowed when centring over the main window.
  EXPECT_LE(offset.manhattanLength(), 1);
  const Qt::WindowFlags flags = form->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(flags & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                        Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(window->cancelRequested());

  window.reset();
  // Dropping the job's handle must also take the form out of the main window's children.
  EXPECT_EQ(rig.mainWindow.findChild<TProgressForm*>(), nullptr) << "gone with the job's handle";
}

// What the user can do to the window, and whether the job then sees a cancel.
TEST(ProgressWindow, IsCancelledByItsButtonOrEscWhileTheButtonShowsAndByNothingElse) {
  const struct {
    const char* what;
    bool cancelShown;
    std::function<void(TProgressForm&)> act;
    bool cancelled;
  } cases[] = {
      {"click on Cancel", true, [](TProgressForm& f) { f.findChild<QPushButton*>("BitBtn1")->click(); }, true},
      {"Esc", true, [](TProgressForm& f) { QTest::keyClick(&f, Qt::Key_Escape); }, true},
      {"Esc with the button hidden", false, [](TProgressForm& f) { QTest::keyClick(&f, Qt::Key_Escape); }, false},
      {"closing the window", true, [](TProgressForm& f) { f.close(); }, false},
  };
  for (const auto& c : cases) {
    HostRig rig;
    auto window = rig.host.createProgressWindow();
    // Set before acting, because Esc cancels only while the button is shown.
    window->setCancelVisible(c.cancelShown);
    auto& form = dynamic_cast<TProgressForm&>(*window);
    c.act(form);
    EXPECT_EQ(window->cancelRequested(), c.cancelled) << c.what;
    // A cancel or a close leaves the window up; only dropping the handle removes it.
    EXPECT_TRUE(form.isVisible()) << c.what << ": the window stays until the job ends";
  }
}

}  // namespace
}  // namespace vortaboot::app
