#pragma once
// What a drawn control is checked with: the text it shows, and whether that
// text fits.

#include <QWidget>
#include <string>

namespace vortaboot::testing {

// The text shown by a label, button or group box; empty for others.
std::string ShownText(const QWidget& control);

// True when the control's text is drawn whole inside it in its own font.
bool TextFits(const QWidget& control);

}  // namespace vortaboot::testing
