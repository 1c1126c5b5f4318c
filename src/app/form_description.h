#pragma once
// What the program's windows are, free of any window toolkit: each window's
// caption, client size, border and font, and each control's name, kind,
// place and text. The Qt and the Win32 windows are both built from it, so
// the two cannot drift apart. Coordinates are pixels at 96 pixels per inch.

#include <span>
#include <string_view>

namespace vortaboot::app {

struct PixelRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

enum class ControlKind {
  Button,
  OkButton,      // the dialog's default button, pressed by Enter
  CancelButton,  // pressed by Esc
  GroupBox,
  Label,
  DropDownList,  // a list whose text cannot be edited
  Image,
  Gauge,  // a horizontal percentage bar, 0 to 100
};

enum class TextAlignment { Left, CentreTop, Centre };

enum class BorderKind {
  Single,        // fixed size; system menu, minimize and close, no maximize
  Dialog,        // fixed size; system menu and close only
  NoBorderIcons  // fixed size; a caption and nothing to press on it
};

// The text is the control's caption (empty for none); a label's text wraps.
struct ControlDescription {
  std::string_view name;
  ControlKind kind;
  std::string_view parent;  // the window's or a group box's name
  PixelRect rect;
  std::string_view text;
  int tabOrder = -1;  // -1: not reached by Tab
  TextAlignment alignment = TextAlignment::CentreTop;
};

struct FontDescription {
  std::string_view family;
  int pixelHeight;  // height of the characters, without leading
  bool bold;
};

struct FormDescription {
  std::string_view name;
  std::string_view caption;
  int clientWidth;
  int clientHeight;
  BorderKind border;
  bool stayOnTop;
  FontDescription font;  // every control of the window uses it
  std::span<const ControlDescription> controls;

  // The control of that name; throws std::out_of_range when there is none.
  const ControlDescription& control(std::string_view controlName) const;
};

// TMainForm: the COM-port button above step 1 on the left, steps 2 and 3 on
// the right, the logo under step 3.
const FormDescription& MainFormDescription();
// TQV_RS232_SetNumDlg: a prompt, the list of ports, OK and Cancel.
const FormDescription& PortNumberDialogDescription();
// TProgressForm: what the job is doing, the gauge and the cancel button.
const FormDescription& ProgressFormDescription();

}  // namespace vortaboot::app

namespace vortaboot::app {

// A file-open dialog's one filter: what the user reads, and the pattern.
struct FileFilter {
  std::string_view description;
  std::string_view pattern;
};

inline constexpr FileFilter kFirmwareFilter{"Файлы прошивок (*.rom)", "*.rom"};    // OpenDialog1
inline constexpr FileFilter kSettingsFilter{"Файлы настроек (*.pset)", "*.pset"};  // OpenDialog2

}  // namespace vortaboot::app
