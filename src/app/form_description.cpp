/*
 * Fixed layout tables for the main window, the port-number dialog and the progress form: each
 * control's name, kind, parent, rectangle, caption and optional trailing values, and each form's
 * size, border and font. Every form is a function-local static built on its first call and
 * returned by reference. control() finds a control by name with a linear scan.
 */
#include "app/form_description.h"

#include <stdexcept>
#include <string>

#include "app/app_messages.h"

namespace vortaboot::app {
namespace {

// One family serves both fonts; only size and the third field differ.
constexpr std::string_view kFontFamily = "MS Sans Serif";

// The controls as the forms lay them out, one to a line.
// clang-format off
constexpr ControlDescription kMainFormControls[] = {
    {"bRS232", ControlKind::Button, "MainForm", {8, 32, 393, 25}, "Выбрать СОМ-порт", 0},
    {"GroupBox1", ControlKind::GroupBox, "MainForm", {8, 72, 393, 121}, "Шаг 1"},
    {"Label2", ControlKind::Label, "GroupBox1", {40, 16, 313, 57},
     "Для последующего восстановления настроек, сделанных пользователем в текущей версии, или для "
     "переноса текущих настроек в более новые версии считайте текущие настройки МК."},
    {"bGetParams", ControlKind::Button, "GroupBox1", {8, 80, 377, 25}, "Считать настройки из МК", 1},
    {"GroupBox2", ControlKind::GroupBox, "MainForm", {408, 8, 393, 89}, "Шаг 2"},
    {"Label3", ControlKind::Label, "GroupBox2", {40, 16, 313, 25}, "Загрузите новую прошивку в МК."},
    {"bLoadProg", ControlKind::Button, "GroupBox2", {8, 48, 377, 25}, "Загрузить прошивку", 2},
    {"GroupBox4", ControlKind::GroupBox, "MainForm", {408, 112, 393, 81}, "Шаг 3"},
    {"Label1", ControlKind::Label, "GroupBox4", {40, 16, 313, 25}, "Запишите ранее сохраненные настройки в МК"},
    {"bSetParams", ControlKind::Button, "GroupBox4", {8, 40, 377, 25}, "Записать настройки в МК", 3},
    {"Image1", ControlKind::Image, "MainForm", {560, 200, 240, 40}, ""},
};

// The list's height is the toolkit's own for one line of text.
constexpr ControlDescription kPortDialogControls[] = {
    {"Label1", ControlKind::Label, "QV_RS232_SetNumDlg", {8, 8, 201, 13}, "Выберите последовательный порт", -1,
     TextAlignment::Left},
    {"PCB", ControlKind::DropDownList, "QV_RS232_SetNumDlg", {224, 8, 105, 21}, "", 0},
    {"OKBtn", ControlKind::OkButton, "QV_RS232_SetNumDlg", {152, 48, 80, 27}, "OK", 1},
    {"CancelBtn", ControlKind::CancelButton, "QV_RS232_SetNumDlg", {244, 48, 80, 27}, "Cancel", 2},
};

// The label spans the form's full 261-pixel width, and the gauge and button sit centred below it.
constexpr ControlDescription kProgressFormControls[] = {
    {"ProgressLabel", ControlKind::Label, "ProgressForm", {0, 0, 261, 41}, "Прогресс", -1, TextAlignment::Centre},
    {"ProgressGauge", ControlKind::Gauge, "ProgressForm", {21, 48, 220, 25}, ""},
    {"BitBtn1", ControlKind::CancelButton, "ProgressForm", {75, 80, 111, 25}, "Cancel", 0},
};

// clang-format on

// The dialogs' regular text is a pixel smaller than the main window's, so
// that the port prompt fits its 201 pixels also in a wider fallback face.
constexpr FontDescription kMainFont{kFontFamily, 11, true};
// Shared by the port dialog and the progress form.
constexpr FontDescription kDialogFont{kFontFamily, 10, false};

}  // namespace

// The first match wins. Names such as Label1 occur in more than one form, so the lookup is per
// form. An unknown name throws std::out_of_range naming the control and the form.
const ControlDescription& FormDescription::control(std::string_view controlName) const {
  for (const auto& each : controls) {
    if (each.name == controlName) return each;
  }
  throw std::out_of_range("no control " + std::string(controlName) + " in " + std::string(name));
}

const FormDescription& MainFormDescription() {
  // The 810 by 249 size leaves room for the Image1 control, which ends at 800 by 240.
  static const FormDescription form{"MainForm", message::kMainCaption, 810, 249, BorderKind::Single, false,
                                    kMainFont,  kMainFormControls};
  return form;
}

const FormDescription& PortNumberDialogDescription() {
  static const FormDescription form{"QV_RS232_SetNumDlg", "Выбор номера порта", 337, 85, BorderKind::Dialog, false,
                                    kDialogFont,          kPortDialogControls};
  return form;
}

const FormDescription& ProgressFormDescription() {
  // The only form built with true as its sixth field.
  static const FormDescription form{"ProgressForm", "Progress...",        261, 113, BorderKind::NoBorderIcons, true,
                                    kDialogFont,    kProgressFormControls};
  return form;
}

}  // namespace vortaboot::app
