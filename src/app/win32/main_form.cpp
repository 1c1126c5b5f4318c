/*
 * Binds the native main window to the shared MainWindowLogic. The window forwards button clicks
 * and close requests to the logic. The logic drives the window back through the MainWindowView
 * methods implemented here. The members are built in declaration order: host_ takes handle(),
 * which exists once the FormWindow base is constructed, and logic_ is built last because it takes
 * host_. ShowAsOnlyInstance must be called before the message loop starts.
 */
#include "app/win32/main_form.h"

#include "app/win32/logo.h"
#include "app/win32/system_dialogs.h"
#include "platform/win32/wide_text.h"

namespace vortaboot::app::win32 {

using platform::win32::Widen;
namespace {

// The buttons that start jobs; setButtonsEnabled turns all of them on or off together.
constexpr const char* kJobButtons[] = {"bRS232", "bGetParams", "bLoadProg", "bSetParams"};

int IdOf(const char* name) { return FormWindow::ControlId(MainFormDescription(), name); }

}  // namespace

TMainForm::TMainForm(WindowEnvironment environment)
    : FormWindow(MainFormDescription(), nullptr),
      executablePath_(environment.executablePath),
      JustOne1(environment.executablePath, environment.instanceLockFolder),
      host_(handle()),
      logic_(std::move(environment), static_cast<MainWindowView&>(*this), host_, host_) {}

bool TMainForm::ShowAsOnlyInstance(int showCommand) {
  // The instance check runs before FormShow, so a refused start never reaches the start-up.
  if (!logic_.MayRun(JustOne1)) return false;
  logic_.FormShow();
  // Centring after FormShow overrides any position applyPlacement set; only the minimized flag it
  // recorded is kept.
  centreOnScreen();
  // A saved minimized state wins over the show command the program was started with, and the
  // window does not take activation.
  ShowWindow(handle(), openMinimized_ ? SW_SHOWMINNOACTIVE : showCommand);
  UpdateWindow(handle());
  return true;
}

void TMainForm::onCommand(int id) {
  if (id == IdOf("bRS232"))
    logic_.bRS232Click();
  else if (id == IdOf("bGetParams"))
    logic_.bGetParamsClick();
  else if (id == IdOf("bLoadProg"))
    logic_.bLoadProgClick();
  else if (id == IdOf("bSetParams"))
    logic_.bSetParamsClick();
}

LRESULT TMainForm::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      // A job runs inside a button's handler, which processes window
      // messages while it waits; closing then would pull the link from under it.
      if (!logic_.CanClose()) return 0;
      // Runs while the window still exists, so anything the logic asks of the view still has a
      // valid handle.
      logic_.FormClose();
      DestroyWindow(handle());
      return 0;
    case WM_DESTROY:
      // Ends the message loop in wWinMain with exit code 0.
      PostQuitMessage(0);
      return 0;
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // Owner-drawn items other than the logo fall through to the default handling.
      if (static_cast<int>(item.CtlID) != IdOf("Image1")) break;
      DrawLogo(item.hDC, item.rcItem);
      return TRUE;
    }
    default:
      break;
  }
  return FormWindow::handleMessage(message, wParam, lParam);
}

void TMainForm::setCaption(const std::string& caption) { SetWindowTextW(handle(), Widen(caption).c_str()); }

// A minimized window keeps the place it will be restored to.
FormPlacement TMainForm::placement() const {
  WINDOWPLACEMENT current{};
  current.length = sizeof current;
  GetWindowPlacement(handle(), &current);
  RECT frame;
  GetWindowRect(handle(), &frame);
  WindowState state = WindowState::Normal;
  if (IsIconic(handle())) {
    state = WindowState::Minimized;
    // GetWindowRect of a minimized window gives the minimized position; rcNormalPosition is the
    // place it returns to when restored.
    frame = current.rcNormalPosition;
  } else if (IsZoomed(handle())) {
    state = WindowState::Maximized;
  }
  return {state, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, false};
}

// The window is centred when first shown, so the position does not last; a
// fixed-size window cannot be maximized, so only a minimized state does.
void TMainForm::applyPlacement(const FormPlacement& placement) {
  openMinimized_ = placement.state == WindowState::Minimized;
  SetWindowPos(handle(), nullptr, placement.left, placement.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMainForm::setFirmwareFolder(const std::filesystem::path& folder) { host_.setFirmwareFolder(folder); }

void TMainForm::setButtonsEnabled(bool enabled) {
  for (const char* name : kJobButtons) EnableWindow(control(name), enabled);
}

void TMainForm::showDefaultError(const std::string& text) { ShowErrorBox(text, ApplicationTitle(executablePath_)); }

// Posted rather than handled at once, so the close happens after the current handler returns and
// goes through the same CanClose check.
void TMainForm::closeWindow() { PostMessageW(handle(), WM_CLOSE, 0, 0); }

}  // namespace vortaboot::app::win32
