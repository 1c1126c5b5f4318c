/*
 * Builds native Win32 windows from a FormDescription. The constructor registers the shared window
 * class once, sizes the frame so the client area matches the description at the screen's DPI, and
 * routes messages to the virtual handleMessage through a pointer stored in the window's user data.
 * It then creates one child control per description entry in description order, parenting each one
 * to the window or to a group box. Group boxes are subclassed so that their children's
 * notifications reach the top-level window. DispatchWindowMessage is the message-loop step that
 * gives Tab, Enter and Esc their dialog behaviour.
 */
#include "app/win32/form_window.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/win32/wide_text.h"

namespace vortaboot::app::win32 {

using platform::win32::Widen;
namespace {

// Window property under which a subclassed group box keeps its original window procedure.
constexpr wchar_t kFormClass[] = L"VortabootForm";
constexpr wchar_t kBaseProcedure[] = L"VortabootBaseProcedure";
// Ids for ordinary controls start here, well clear of IDOK (1) and IDCANCEL (2).
constexpr int kFirstControlId = 100;
// Room for the drop-down part of a list: the list's own height comes from its font.
constexpr int kDropDownHeight = 200;
// Compared against the face the font mapper reports, so it must match that name exactly.
constexpr std::wstring_view kFallbackFamily = L"DejaVu Sans";

// Falls back to 96 when the device reports no vertical resolution.
int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

// The function-local static runs the registration once per process, however many windows are made;
// a failed registration is not retried.
void RegisterFormClass() {
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;  // replaced per window at creation
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    windowClass.lpszClassName = kFormClass;
    return RegisterClassExW(&windowClass) != 0;
  }();
  (void)registered;
}

struct WindowStyle {
  DWORD style;
  DWORD extended;
};

// Single is the resizable-free main window with a minimize box; Dialog and NoBorderIcons are
// popups with a dialog frame, and NoBorderIcons also drops the system menu and so the close box.
// WS_EX_CONTROLPARENT lets Tab enter controls nested in group boxes.
WindowStyle StyleOf(const FormDescription& description) {
  WindowStyle result{};
  switch (description.border) {
    case BorderKind::Single:
      result = {WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, WS_EX_CONTROLPARENT};
      break;
    case BorderKind::Dialog:
      result = {WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT};
      break;
    case BorderKind::NoBorderIcons:
      result = {WS_POPUP | WS_CAPTION, WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT};
      break;
  }
  if (description.stayOnTop) result.extended |= WS_EX_TOPMOST;
  return result;
}

struct ControlClass {
  const wchar_t* name;
  DWORD style;
};

DWORD LabelStyle(TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::Left:
      return SS_LEFT;
    case TextAlignment::CentreTop:
      return SS_CENTER;
    case TextAlignment::Centre:
      return SS_CENTER | SS_CENTERIMAGE;
  }
  return SS_LEFT;
}

// CancelButton gets a plain push button; its IDCANCEL id, set in ControlId, is what ties it to
// Esc.
ControlClass ClassOf(const ControlDescription& control) {
  switch (control.kind) {
    case ControlKind::Button:
    case ControlKind::CancelButton:
      return {L"BUTTON", BS_PUSHBUTTON};
    case ControlKind::OkButton:
      return {L"BUTTON", BS_DEFPUSHBUTTON};
    case ControlKind::GroupBox:
      return {L"BUTTON", BS_GROUPBOX};
    case ControlKind::Label:
      return {L"STATIC", LabelStyle(control.alignment) | SS_NOPREFIX};
    case ControlKind::DropDownList:
      // A drop-down list's window height is the height of its open list, not the closed box; see
      // kDropDownHeight.
      return {WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL};
    case ControlKind::Image:
      return {L"STATIC", SS_OWNERDRAW};
    case ControlKind::Gauge:
      return {PROGRESS_CLASSW, PBS_SMOOTH};
  }
  // Unreachable for the listed kinds; an unknown kind becomes an empty static control.
  return {L"STATIC", 0};
}

// A group box holds controls: what they report goes to the top-level window.
LRESULT CALLBACK GroupBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      // Buttons inside a group box send WM_COMMAND to the group box, their parent. Forwarding to
      // the root window makes onCommand see them exactly as it sees top-level buttons.
      return SendMessageW(GetAncestor(window, GA_ROOT), message, wParam, lParam);
    default:
      break;
  }
  // Every other message goes to the button procedure that MakeContainer saved.
  auto base = reinterpret_cast<WNDPROC>(GetPropW(window, kBaseProcedure));
  return CallWindowProcW(base, window, message, wParam, lParam);
}

void MakeContainer(HWND groupBox) {
  // The original procedure must be stored before the new one is installed; GroupBoxProcedure reads
  // it on its first message.
  SetPropW(groupBox, kBaseProcedure, reinterpret_cast<HANDLE>(GetWindowLongPtrW(groupBox, GWLP_WNDPROC)));
  SetWindowLongPtrW(groupBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GroupBoxProcedure));
}

// Rounded down: a font scaled up a little more than the layout would wrap the
// labels' text into one line more than their height holds.
HFONT MakeFont(std::wstring_view family, const FontDescription& font, int dpi) {
  // Integer division rounds down: a 13-pixel font at 120 DPI gives 13*120/96 = 16.25, so 16. The
  // minus sign asks for that character height rather than the cell height.
  return CreateFontW(-(font.pixelHeight * dpi / USER_DEFAULT_SCREEN_DPI), 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL,
                     FALSE, FALSE, FALSE, RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_SWISS, std::wstring(family).c_str());
}

std::wstring FaceOf(HFONT font) {
  HDC screen = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(screen, font);
  wchar_t face[LF_FACESIZE] = {};
  // The face the system actually chose, which can differ from the one requested.
  GetTextFaceW(screen, LF_FACESIZE, face);
  SelectObject(screen, previous);
  ReleaseDC(nullptr, screen);
  return face;
}

// Where the system has neither "MS Sans Serif" nor its TrueType successor,
// its font mapper picks any sans-serif face; DejaVu Sans, when there, is the
// one the Linux window falls back to, so both look alike.
HFONT CreateFormFont(const FontDescription& font, int dpi) {
  const std::wstring family = Widen(font.family);
  HFONT wanted = MakeFont(family, font, dpi);
  const std::wstring face = FaceOf(wanted);
  // Microsoft Sans Serif is accepted as the TrueType successor of MS Sans Serif.
  if (face == family || face == L"Microsoft Sans Serif") return wanted;
  HFONT fallback = MakeFont(kFallbackFamily, font, dpi);
  // DejaVu Sans is used only when the system really has it; otherwise the mapper's first choice
  // stays.
  if (FaceOf(fallback) != kFallbackFamily) {
    DeleteObject(fallback);
    return wanted;
  }
  DeleteObject(wanted);
  return fallback;
}

RECT WorkArea(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  // Work area of the monitor the window is on, or the primary monitor; this excludes the taskbar.
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
  return monitor.rcWork;
}

}  // namespace

FormWindow::FormWindow(const FormDescription& description, HWND owner) : description_(description), dpi_(ScreenDpi()) {
  RegisterFormClass();
  const WindowStyle style = StyleOf(description);
  // AdjustWindowRectEx grows the client rectangle by the caption and border, so the described
  // client size is kept exactly.
  RECT frame{0, 0, scaled(description.clientWidth), scaled(description.clientHeight)};
  AdjustWindowRectEx(&frame, style.style, FALSE, style.extended);
  window_ = CreateWindowExW(style.extended, kFormClass, Widen(description.caption).c_str(), style.style, CW_USEDEFAULT,
                            CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, owner, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  // Messages sent during CreateWindowExW go to DefWindowProcW, the class procedure. The user data
  // is set before the procedure is swapped so that WindowProcedure finds `this` from its first
  // message.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FormWindow::WindowProcedure));
  font_ = CreateFormFont(description.font, dpi_);
  // The window's own font; each control is given the same font in createControl.
  SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  createControls();
}

FormWindow::~FormWindow() {
  // Cleared first, so messages sent while the window is destroyed go to DefWindowProcW and not
  // into an object whose derived part is already gone.
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
  DeleteObject(font_);
}

// MulDiv rounds to nearest: 100 pixels at 144 DPI gives 150, and 7 at 120 DPI gives 8.75, so 9.
int FormWindow::scaled(int pixels96) const { return MulDiv(pixels96, dpi_, USER_DEFAULT_SCREEN_DPI); }

int FormWindow::ControlId(const FormDescription& description, std::string_view name) {
  const ControlDescription& control = description.control(name);
  if (control.kind == ControlKind::OkButton) return IDOK;
  if (control.kind == ControlKind::CancelButton) return IDCANCEL;
  // The control's index in the description's vector: the third entry, index 2, gets 102. Each OK
  // button shares IDOK, and each cancel button shares IDCANCEL.
  return kFirstControlId + static_cast<int>(&control - description.controls.data());
}

HWND FormWindow::control(std::string_view name) const {
  const auto found = controls_.find(name);
  return found == controls_.end() ? nullptr : found->second;
}

// Created in the order of the description, which is also the order Tab
// goes through them.
void FormWindow::createControls() {
  for (const auto& each : description_.controls) {
    // A control whose parent is not the form itself needs that parent earlier in the description;
    // control() finds only controls already created.
    HWND parent = each.parent == description_.name ? window_ : control(each.parent);
    HWND made = createControl(each, parent, ControlId(description_, each.name));
    if (each.kind == ControlKind::GroupBox) MakeContainer(made);
    controls_.emplace(std::string(each.name), made);
  }
}

HWND FormWindow::createControl(const ControlDescription& control, HWND parent, int id) {
  const ControlClass controlClass = ClassOf(control);
  // A negative tab order leaves the control out of the Tab cycle.
  const DWORD tabStop = control.tabOrder >= 0 ? WS_TABSTOP : 0;
  const DWORD extended = control.kind == ControlKind::GroupBox ? WS_EX_CONTROLPARENT : 0;
  const int height = control.kind == ControlKind::DropDownList ? kDropDownHeight : control.rect.height;
  HWND made = CreateWindowExW(extended, controlClass.name, Widen(control.text).c_str(),
                              WS_CHILD | WS_VISIBLE | tabStop | controlClass.style, scaled(control.rect.left),
                              scaled(control.rect.top), scaled(control.rect.width), scaled(height), parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  // A 0 to 100 range, so the gauge position is a percent.
  if (control.kind == ControlKind::Gauge) SendMessageW(made, PBM_SETRANGE32, 0, 100);
  return made;
}

void FormWindow::moveTo(int left, int top) {
  // Position only: size, Z order and activation are left unchanged.
  SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A window larger than the work area keeps its top-left corner on it, so its
// title bar stays reachable.
void FormWindow::centreOnScreen() {
  RECT frame;
  GetWindowRect(window_, &frame);
  const RECT area = WorkArea(window_);
  // With a work area from 0 to 1920 and a 2000-wide frame, left is (1920 - 2000) / 2 = -40, which
  // the max below raises to 0.
  const int left = (area.left + area.right - (frame.right - frame.left)) / 2;
  const int top = (area.top + area.bottom - (frame.bottom - frame.top)) / 2;
  moveTo(std::max<int>(left, area.left), std::max<int>(top, area.top));
}

void FormWindow::centreOver(HWND other) {
  RECT frame;
  RECT otherFrame;
  GetWindowRect(window_, &frame);
  GetWindowRect(other, &otherFrame);
  // Not clamped to the work area, unlike centreOnScreen, so it can go partly off screen when the
  // other window is near an edge.
  moveTo((otherFrame.left + otherFrame.right - (frame.right - frame.left)) / 2,
         (otherFrame.top + otherFrame.bottom - (frame.bottom - frame.top)) / 2);
}

LRESULT FormWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Only button clicks become onCommand; other WM_COMMAND notifications, such as a list's
  // selection change, go to the default procedure.
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    onCommand(LOWORD(wParam));
    return 0;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT CALLBACK FormWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* form = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Null until the constructor stores the pointer and again after the destructor clears it.
  if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return form->handleMessage(message, wParam, lParam);
}

void DispatchWindowMessage(MSG& message) {
  HWND topLevel = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  // IsDialogMessageW consumes Tab, Enter and Esc for the top-level window, and sends Enter and Esc
  // as IDOK and IDCANCEL commands; messages it handles must not be dispatched again.
  if (topLevel && IsDialogMessageW(topLevel, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

}  // namespace vortaboot::app::win32
