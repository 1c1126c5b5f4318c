// The windows' description as both renderings build from it: each control
// inside a parent made before it, and Tab going through the controls in the
// order they are made, which is the only order the native window knows.

#include "app/form_description.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>

namespace vortaboot::app {
namespace {

// Every test below walks only these three forms, so its checks hold for each of them.
const FormDescription* const kForms[] = {&MainFormDescription(), &PortNumberDialogDescription(),
                                         &ProgressFormDescription()};

TEST(FormDescription, EveryControlSitsWhollyInsideAParentMadeBeforeIt) {
  for (const FormDescription* form : kForms) {
    // Only the form itself and group boxes can be parents. The map starts with the form's name
    // mapped to its client area and gains a group box only after that box's own checks, so a
    // control naming a later box, or a control that is not a group box, fails the find.
    std::map<std::string_view, PixelRect> made{{form->name, {0, 0, form->clientWidth, form->clientHeight}}};
    for (const auto& control : form->controls) {
      const auto parent = made.find(control.parent);
      // ASSERT returns from the whole test, so a missing parent also stops the checks of every
      // later form.
      ASSERT_NE(parent, made.end()) << form->name << "." << control.name << " before its parent " << control.parent;
      const PixelRect& r = control.rect;
      EXPECT_GE(r.left, 0) << control.name;
      EXPECT_GE(r.top, 0) << control.name;
      // Rects are relative to the parent, so only its width and height bound them. For example,
      // Label2 at left 40 with width 313 ends at 353, inside GroupBox1's 393.
      EXPECT_LE(r.left + r.width, parent->second.width) << form->name << "." << control.name;
      EXPECT_LE(r.top + r.height, parent->second.height) << form->name << "." << control.name;
      // Registered after its checks, so a group box is measured against its own parent and never
      // against itself.
      if (control.kind == ControlKind::GroupBox) made[control.name] = r;
    }
  }
}

TEST(FormDescription, TabGoesThroughTheControlsInTheOrderTheyAreMade) {
  for (const FormDescription* form : kForms) {
    int expected = 0;
    for (const auto& control : form->controls) {
      // A negative tab order marks a control Tab skips, such as a label, a group box or an image;
      // such a control does not advance the count.
      if (control.tabOrder < 0) continue;
      // Tab stops must run 0, 1, 2 and on in declaration order with no gap. MainForm's four
      // buttons go 0 to 3 even though labels and boxes sit between them.
      EXPECT_EQ(control.tabOrder, expected) << form->name << "." << control.name;
      ++expected;
    }
    // A form whose controls all have a negative tab order fails here.
    EXPECT_GT(expected, 0) << form->name << " has nothing to tab to";
  }
}

// The windows as the system has them, pinned once here: both renderings are
// tested against the description, so a wrong value in it would pass there.
struct PinnedControl {
  std::string_view form;
  std::string_view name;
  ControlKind kind;
  std::string_view parent;
  PixelRect rect;
  std::string_view text;
  int tabOrder;
};

// Each row is written out in full rather than taken from the description, so a change to either
// side shows up as a mismatch below.
const PinnedControl kPinned[] = {
    {"MainForm", "bRS232", ControlKind::Button, "MainForm", {8, 32, 393, 25}, "Выбрать СОМ-порт", 0},
    {"MainForm", "GroupBox1", ControlKind::GroupBox, "MainForm", {8, 72, 393, 121}, "Шаг 1", -1},
    {"MainForm",
     "Label2",
     ControlKind::Label,
     "GroupBox1",
     {40, 16, 313, 57},
     "Для последующего восстановления настроек, сделанных пользователем в текущей версии, или для "
     "переноса текущих настроек в более новые версии считайте текущие настройки МК.",
     -1},
    {"MainForm", "bGetParams", ControlKind::Button, "GroupBox1", {8, 80, 377, 25}, "Считать настройки из МК", 1},
    {"MainForm", "GroupBox2", ControlKind::GroupBox, "MainForm", {408, 8, 393, 89}, "Шаг 2", -1},
    {"MainForm", "Label3", ControlKind::Label, "GroupBox2", {40, 16, 313, 25}, "Загрузите новую прошивку в МК.", -1},
    {"MainForm", "bLoadProg", ControlKind::Button, "GroupBox2", {8, 48, 377, 25}, "Загрузить прошивку", 2},
    {"MainForm", "GroupBox4", ControlKind::GroupBox, "MainForm", {408, 112, 393, 81}, "Шаг 3", -1},
    {"MainForm",
     "Label1",
     ControlKind::Label,
     "GroupBox4",
     {40, 16, 313, 25},
     "Запишите ранее сохраненные настройки в МК",
     -1},
    {"MainForm", "bSetParams", ControlKind::Button, "GroupBox4", {8, 40, 377, 25}, "Записать настройки в МК", 3},
    {"MainForm", "Image1", ControlKind::Image, "MainForm", {560, 200, 240, 40}, "", -1},
    {"QV_RS232_SetNumDlg",
     "Label1",
     ControlKind::Label,
     "QV_RS232_SetNumDlg",
     {8, 8, 201, 13},
     "Выберите последовательный порт",
     -1},
    {"QV_RS232_SetNumDlg", "PCB", ControlKind::DropDownList, "QV_RS232_SetNumDlg", {224, 8, 105, 21}, "", 0},
    {"QV_RS232_SetNumDlg", "OKBtn", ControlKind::OkButton, "QV_RS232_SetNumDlg", {152, 48, 80, 27}, "OK", 1},
    {"QV_RS232_SetNumDlg",
     "CancelBtn",
     ControlKind::CancelButton,
     "QV_RS232_SetNumDlg",
     {244, 48, 80, 27},
     "Cancel",
     2},
    {"ProgressForm", "ProgressLabel", ControlKind::Label, "ProgressForm", {0, 0, 261, 41}, "Прогресс", -1},
    {"ProgressForm", "ProgressGauge", ControlKind::Gauge, "ProgressForm", {21, 48, 220, 25}, "", -1},
    {"ProgressForm", "BitBtn1", ControlKind::CancelButton, "ProgressForm", {75, 80, 111, 25}, "Cancel", 0},
};

TEST(FormDescription, HoldsTheWindowsAsTheSystemHasThem) {
  std::size_t described = 0;
  for (const FormDescription* form : kForms) described += form->controls.size();
  // The lookups below alone would miss a described control that has no row here; comparing the
  // totals catches it.
  EXPECT_EQ(described, std::size(kPinned)) << "a control is described that is not pinned here";
  for (const PinnedControl& pinned : kPinned) {
    const FormDescription* form = nullptr;
    for (const FormDescription* each : kForms) {
      // No break, so if two forms shared a name the last one would win; a pinned form name that
      // matches none leaves form null.
      if (each->name == pinned.form) form = each;
    }
    ASSERT_NE(form, nullptr) << pinned.form;
    // control() throws std::out_of_range on an unknown name, as the last test shows, so a pinned
    // control missing from the description ends the test with an exception instead of a failed
    // expectation.
    const ControlDescription& control = form->control(pinned.name);
    EXPECT_EQ(control.kind, pinned.kind) << pinned.name;
    EXPECT_EQ(control.parent, pinned.parent) << pinned.name;
    EXPECT_EQ(control.rect, pinned.rect) << pinned.name;
    EXPECT_EQ(control.text, pinned.text) << pinned.name;
    EXPECT_EQ(control.tabOrder, pinned.tabOrder) << pinned.name;
  }
}

TEST(FormDescription, HoldsTheWindowsCaptionsAndSizes) {
  const struct {
    // Bound by reference to the objects the description functions return, so the checks read the
    // description itself.
    const FormDescription& form;
    std::string_view caption;
    int width, height;
    BorderKind border;
    bool stayOnTop;
  } cases[] = {
      {MainFormDescription(), "BootLoader for ARM Vorta (TZ) (Версия 04.12.24)", 810, 249, BorderKind::Single, false},
      {PortNumberDialogDescription(), "Выбор номера порта", 337, 85, BorderKind::Dialog, false},
      {ProgressFormDescription(), "Progress...", 261, 113, BorderKind::NoBorderIcons, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.form.caption, c.caption) << c.form.name;
    EXPECT_EQ(c.form.clientWidth, c.width) << c.form.name;
    EXPECT_EQ(c.form.clientHeight, c.height) << c.form.name;
    EXPECT_EQ(c.form.border, c.border) << c.form.name;
    EXPECT_EQ(c.form.stayOnTop, c.stayOnTop) << c.form.name;
  }
}

TEST(FormDescription, FindsControlsByNameAndRefusesUnknownOnes) {
  EXPECT_EQ(MainFormDescription().control("bLoadProg").parent, "GroupBox2");
  EXPECT_EQ(PortNumberDialogDescription().control("OKBtn").kind, ControlKind::OkButton);
  // bRS232 exists only in the main form, so looking it up in the progress form must throw rather
  // than yield some other control.
  EXPECT_THROW(ProgressFormDescription().control("bRS232"), std::out_of_range);
}

}  // namespace
}  // namespace vortaboot::app
