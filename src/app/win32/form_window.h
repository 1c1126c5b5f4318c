#pragma once
// A top-level window built from its description: native controls at their
// rectangles, scaled from 96 pixels per inch to the screen's resolution, in
// the description's font. Group boxes hold their controls, as in the
// description, and pass the controls' notifications on to the window.

#include <windows.h>

#include <map>
#include <string>
#include <string_view>

#include "app/form_description.h"

namespace vortaboot::app::win32 {

class FormWindow {
 public:
  // Created hidden; `owner` stays below it and is the window it centres over.
  FormWindow(const FormDescription& description, HWND owner);
  virtual ~FormWindow();
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  HWND handle() const { return window_; }
  HWND control(std::string_view name) const;
  // The command identifier of a control: IDOK and IDCANCEL for the OK and
  // cancel kinds, otherwise a number of its own.
  static int ControlId(const FormDescription& description, std::string_view name);

  // A length in pixels at 96 pixels per inch, on this screen.
  int scaled(int pixels96) const;
  void centreOnScreen();
  void centreOver(HWND other);

 protected:
  virtual LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // A button was pressed (BN_CLICKED) or, for IDOK and IDCANCEL, Enter or Esc.
  virtual void onCommand(int /*id*/) {}
  const FormDescription& description() const { return description_; }

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void createControls();
  HWND createControl(const ControlDescription& control, HWND parent, int id);
  void moveTo(int left, int top);

  const FormDescription& description_;
  int dpi_;
  HFONT font_ = nullptr;
  HWND window_ = nullptr;
  std::map<std::string, HWND, std::less<>> controls_;
};

// Runs the dialog keys (Tab, Enter, Esc) of the message's top-level window,
// or else translates and dispatches the message.
void DispatchWindowMessage(MSG& message);

}  // namespace vortaboot::app::win32
