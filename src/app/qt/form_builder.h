#pragma once
// Builds a window's controls from its description: each control a Qt widget
// of the matching kind, named after its role, at its rectangle, in the tab
// order the description gives.

#include <QFont>
#include <QWidget>

#include "app/form_description.h"

namespace vortaboot::app {

// The window itself gets the description's name, caption, font and fixed
// client size; its controls are made as its children.
void BuildForm(QWidget& form, const FormDescription& description);

// "MS Sans Serif" where the system has it, otherwise a sans-serif face with
// Cyrillic letters.
QFont FormFont(const FontDescription& font);

// The control of that name, made by BuildForm.
template <typename Control>
Control* FormControl(const QWidget& form, std::string_view name) {
  return form.findChild<Control*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

}  // namespace vortaboot::app
