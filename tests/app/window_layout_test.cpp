// The three windows as the user sees them: every control drawn where the
// windows' description puts it, with its text, and every text whole in the
// font the window ends up with. The description's own values are pinned in
// form_description_test.cpp.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "app/form_description.h"
#include "app/qt/port_number_dialog.h"
#include "app/qt/progress_form.h"
#include "layout_expectations.h"
#include "window_rig.h"

namespace vortaboot::testing {
namespace {

// Checks three windows (the main window, the port-number dialog and the progress window) against
// their form descriptions, so the shown widgets and the description data cannot drift apart.
// QtClassOf maps each described kind to the exact Qt class expected. ExpectDrawnAsDescribed walks
// the description's controls to check class, parent, geometry, text and text fit.
// DescribedTabOrder and TabChain compare focus order, and ExpectFixedClientSize pins the size.
// Each test builds its window fresh, through WindowRig or directly.
const char* QtClassOf(app::ControlKind kind) {
  switch (kind) {
    case app::ControlKind::Button:
    case app::ControlKind::OkButton:
    case app::ControlKind::CancelButton:
      return "QPushButton";
    case app::ControlKind::GroupBox:
      return "QGroupBox";
    case app::ControlKind::Label:
    case app::ControlKind::Image:
      return "QLabel";
    case app::ControlKind::DropDownList:
      return "QComboBox";
    case app::ControlKind::Gauge:
      return "QProgressBar";
  }
  return "";
}

// Every control of the description, drawn where it says, of the kind it
// says, with its text, and the text whole in the window's font.
void ExpectDrawnAsDescribed(const QWidget& window, const app::FormDescription& form) {
  // Caption and object name are checked first, so a wrong window fails here even if it has no
  // controls.
  EXPECT_EQ(window.windowTitle().toStdString(), form.caption);
  EXPECT_EQ(window.objectName().toStdString(), form.name);
  for (const auto& expected : form.controls) {
    const std::string name(expected.name);
    auto* control = window.findChild<QWidget*>(QString::fromStdString(name));
    // ASSERT_NE returns from this void helper, so one missing control leaves every later control
    // of the description unchecked.
    ASSERT_NE(control, nullptr) << name;
    // className() is the most-derived class, so a QPushButton subclass would fail this check even
    // though it is a button.
    EXPECT_STREQ(control->metaObject()->className(), QtClassOf(expected.kind)) << name;
    // findChild only finds descendants of window, so parentWidget() is never null here.
    EXPECT_EQ(control->parentWidget()->objectName().toStdString(), expected.parent) << name;
    const auto& r = expected.rect;
    // Only the width and the top-left corner are pinned for a drop-down list; its described height
    // is ignored.
    if (expected.kind == app::ControlKind::DropDownList) {
      // Its height is the toolkit's own for one line of text.
      EXPECT_EQ(control->geometry().topLeft(), QPoint(r.left, r.top)) << name;
      EXPECT_EQ(control->width(), r.width) << name;
    } else {
      EXPECT_EQ(control->geometry(), QRect(r.left, r.top, r.width, r.height)) << name;
    }
    EXPECT_EQ(ShownText(*control), expected.text) << name;
    EXPECT_TRUE(TextFits(*control)) << name << " clips its text";
  }
}

// The controls Tab reaches, in the order the description gives them.
std::vector<std::string> DescribedTabOrder(const app::FormDescription& form) {
  std::vector<std::string> names;
  for (const auto& control : form.controls) {
    // A negative tabOrder keeps a control out of Tab. Names follow the controls' list order, not
    // their tabOrder values, so that list must already be in Tab sequence.
    if (control.tabOrder >= 0) names.emplace_back(control.name);
  }
  return names;
}

// Equal minimum and maximum sizes leave nothing to resize. For the main window both are 810×249.
void ExpectFixedClientSize(const QWidget& window, QSize size) {
  EXPECT_EQ(window.minimumSize(), size);
  EXPECT_EQ(window.maximumSize(), size);
}

// The focus chain is a ring, so the walk stops on returning to first. Only widgets that accept Tab
// focus are kept; first must be non-null.
std::vector<std::string> TabChain(QWidget* first) {
  std::vector<std::string> names;
  QWidget* widget = first;
  do {
    if (widget->focusPolicy() & Qt::TabFocus) names.push_back(widget->objectName().toStdString());
    widget = widget->nextInFocusChain();
  } while (widget != first);
  return names;
}

TEST(MainWindow, HoldsTheComPortButtonAndTheThreeStepsWhereTheyBelong) {
  WindowRig rig;
  auto form = rig.makeForm();
  form->show();

  ExpectFixedClientSize(*form, {810, 249});
  ExpectDrawnAsDescribed(*form, app::MainFormDescription());
  // The walk starts at bRS232, so the described order has to begin with it.
  EXPECT_EQ(TabChain(form->findChild<QWidget*>("bRS232")), DescribedTabOrder(app::MainFormDescription()));
}

TEST(MainWindow, HasAFixedBorderWithoutMaximizeButtonBoldElevenPixelTextAndALogo) {
  WindowRig rig;
  auto form = rig.makeForm();
  const Qt::WindowFlags flags = form->windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  for (const char* name : {"bRS232", "Label2", "GroupBox2", "bSetParams"}) {
    const QFont font = form->findChild<QWidget*>(name)->font();
    EXPECT_TRUE(font.bold()) << name;
    EXPECT_EQ(font.pixelSize(), 11) << name;
  }
  // The logo must be a loaded pixmap with an alpha channel. Its top-right pixel being fully
  // transparent shows the image is not drawn on an opaque background.
  const QPixmap logo = form->findChild<QLabel*>("Image1")->pixmap();
  ASSERT_FALSE(logo.isNull());
  const QImage image = logo.toImage();
  EXPECT_TRUE(image.hasAlphaChannel());
  EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, 0)), 0) << "the window shows through";
}

TEST(MainWindow, KeepsItsFileDialogsForFirmwareImagesAndSettingsFiles) {
  WindowRig rig;
  auto form = rig.makeForm();
  const struct {
    const char* name;
    const char* filter;
  } cases[] = {{"OpenDialog1", "Файлы прошивок (*.rom)"}, {"OpenDialog2", "Файлы настроек (*.pset)"}};
  for (const auto& c : cases) {
    auto* dialog = form->findChild<QFileDialog*>(c.name);
    ASSERT_NE(dialog, nullptr) << c.name;
    // Exactly one filter is expected; an added "All files" entry would fail this check.
    EXPECT_EQ(dialog->nameFilters(), QStringList{c.filter}) << c.name;
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile) << c.name;
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen) << c.name;
  }
}

TEST(PortNumberDialog, ListsThePortsBesideItsPromptAboveOkAndCancel) {
  app::TQV_RS232_SetNumDlg dialog({"COM1", "COM3", "COM12"}, 1);
  ExpectFixedClientSize(dialog, {337, 85});
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
  ExpectDrawnAsDescribed(dialog, app::PortNumberDialogDescription());
  auto* list = dialog.findChild<QComboBox*>("PCB");
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->isEditable());
  EXPECT_TRUE(dialog.findChild<QPushButton*>("OKBtn")->isDefault());
  EXPECT_EQ(TabChain(list), DescribedTabOrder(app::PortNumberDialogDescription()));
}

TEST(ProgressWindow, ShowsItsLabelOverThePercentageGaugeAndTheCancelButton) {
  QWidget mainWindow;
  app::TProgressForm form(&mainWindow);
  ExpectFixedClientSize(form, {261, 113});
  ExpectDrawnAsDescribed(form, app::ProgressFormDescription());
  // The power-cycle prompt is set after the description check because it is longer than the
  // label's described text, and it must still fit.
  form.setLabel("Переподключите питание МК");
  EXPECT_TRUE(TextFits(*form.findChild<QLabel*>("ProgressLabel")));
  auto* gauge = form.findChild<QProgressBar*>("ProgressGauge");
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(gauge->minimum(), 0);
  EXPECT_EQ(gauge->maximum(), 100);
  EXPECT_TRUE(gauge->isTextVisible());
  // The gauge runs from 0 to 100, so a value of 37 shows as "37%".
  form.setGauge(37);
  EXPECT_EQ(gauge->text(), "37%");
}

}  // namespace
}  // namespace vortaboot::testing
