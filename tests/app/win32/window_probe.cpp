// Looks at the running program's windows from outside, as a user would, for
// the tests and the screenshots run under Wine:
//   window_probe list CAPTION          every control: name, class, parent, rectangle, text
//                                      (a list's items, the chosen one in brackets)
//   window_probe describe CAPTION      the same lines as the windows' description
//                                      has the controls (a list without items)
//   window_probe shot CAPTION FILE.png  the window as drawn on the screen
//   window_probe close CAPTION         asks the window to close
//   window_probe escape CAPTION        presses Esc in the window
//   window_probe click CAPTION NAME    presses a button
//   window_probe select CAPTION NAME ITEM  chooses ITEM in a drop-down list
//   window_probe answer TITLE [--hold] prints a box's text and presses its OK
//                                      (with --hold, leaves the box open)
//   window_probe choose FILE           types FILE into the open dialog and confirms
// Each waits up to ten seconds for its window; exit status 1 when it never
// came, 2 for a bad command line.

#include <windows.h>
#include <gdiplus.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/form_description.h"
#include "app/win32/form_window.h"
#include "platform/win32/wide_text.h"

namespace {

using namespace vortaboot::app;
using vortaboot::platform::win32::Narrow;
using vortaboot::platform::win32::Widen;

constexpr int kWaitMs = 10000;

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

HWND WaitForWindow(const std::wstring& caption, const wchar_t* windowClass = nullptr) {
  for (int waited = 0; waited < kWaitMs; waited += 50) {
    HWND found = FindWindowW(windowClass, caption.c_str());
    if (found && IsWindowVisible(found)) return found;
    Sleep(50);
  }
  return nullptr;
}

const FormDescription* DescriptionFor(const std::wstring& caption) {
  for (const FormDescription* form :
       {&MainFormDescription(), &PortNumberDialogDescription(), &ProgressFormDescription()}) {
    if (Widen(form->caption) == caption) return form;
  }
  return nullptr;
}

std::string NameOf(const FormDescription& form, HWND window, HWND control) {
  if (control == window) return std::string(form.name);
  const int id = GetDlgCtrlID(control);
  for (const auto& each : form.controls) {
    if (win32::FormWindow::ControlId(form, each.name) == id) return std::string(each.name);
  }
  return "?";
}

// Rectangles in the parent's client coordinates, at 96 pixels per inch.
RECT RectInParent(HWND control, int dpi) {
  RECT rect;
  GetWindowRect(control, &rect);
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return {MulDiv(rect.left, 96, dpi), MulDiv(rect.top, 96, dpi), MulDiv(rect.right - rect.left, 96, dpi),
          MulDiv(rect.bottom - rect.top, 96, dpi)};
}

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

struct Listing {
  const FormDescription* form;
  HWND window;
  int dpi;
};

// A list's items, the chosen one in brackets: "COM1,[COM3]".
std::wstring ListItems(HWND list) {
  const auto count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
  const auto chosen = static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0));
  std::wstring items;
  for (int i = 0; i < count; ++i) {
    std::wstring item(static_cast<std::size_t>(SendMessageW(list, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
    item.resize(static_cast<std::size_t>(SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()))));
    if (!items.empty()) items += L',';
    items += i == chosen ? L"[" + item + L"]" : item;
  }
  return items;
}

BOOL CALLBACK PrintControl(HWND control, LPARAM context) {
  const auto& listing = *reinterpret_cast<const Listing*>(context);
  const RECT r = RectInParent(control, listing.dpi);
  std::printf("%s|%s|%s|%ld,%ld,%ld,%ld|%s|%s%s\n", NameOf(*listing.form, listing.window, control).c_str(),
              Narrow(ClassOf(control)).c_str(), NameOf(*listing.form, listing.window, GetParent(control)).c_str(),
              r.left, r.top, r.right, r.bottom,
              Narrow(ClassOf(control) == L"ComboBox" ? ListItems(control) : TextOf(control)).c_str(),
              IsWindowVisible(control) ? "visible" : "hidden", IsWindowEnabled(control) ? "" : ",disabled");
  return TRUE;
}

// First the window: caption, client size at 96 dpi, styles; then its controls.
int List(HWND window, const std::wstring& caption) {
  const FormDescription* form = DescriptionFor(caption);
  if (!form) return 2;
  const int dpi = ScreenDpi();
  RECT client;
  GetClientRect(window, &client);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  const auto extended = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
  std::printf("window|%s|%d,%d|%s%s%s%s%s\n", Narrow(caption).c_str(), MulDiv(client.right, 96, dpi),
              MulDiv(client.bottom, 96, dpi), style & WS_SYSMENU ? "sysmenu," : "",
              style & WS_MINIMIZEBOX ? "minimize," : "", style & WS_MAXIMIZEBOX ? "maximize," : "",
              style & WS_THICKFRAME ? "sizeable," : "", extended & WS_EX_TOPMOST ? "topmost," : "");
  Listing listing{form, window, dpi};
  EnumChildWindows(window, &PrintControl, reinterpret_cast<LPARAM>(&listing));
  return 0;
}

// The class name the system reports for a control of each kind.
const char* ReportedClassOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::Button:
    case ControlKind::OkButton:
    case ControlKind::CancelButton:
    case ControlKind::GroupBox:
      return "Button";
    case ControlKind::Label:
    case ControlKind::Image:
      return "Static";
    case ControlKind::DropDownList:
      return "ComboBox";
    case ControlKind::Gauge:
      return "msctls_progress32";
  }
  return "?";
}

// What `list` should print for the controls, taken from the description.
int Describe(const std::wstring& caption) {
  const FormDescription* form = DescriptionFor(caption);
  if (!form) return 2;
  for (const auto& control : form->controls) {
    const auto& r = control.rect;
    std::printf("%.*s|%s|%.*s|%d,%d,%d,%d|%.*s|visible\n", static_cast<int>(control.name.size()), control.name.data(),
                ReportedClassOf(control.kind), static_cast<int>(control.parent.size()), control.parent.data(), r.left,
                r.top, r.width, r.height, static_cast<int>(control.text.size()), control.text.data());
  }
  return 0;
}

bool EncoderFor(const wchar_t* mime, CLSID& clsid) {
  UINT count = 0;
  UINT size = 0;
  Gdiplus::GetImageEncodersSize(&count, &size);
  std::vector<std::byte> buffer(size);
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  Gdiplus::GetImageEncoders(count, size, encoders);
  for (UINT i = 0; i < count; ++i) {
    if (std::wstring_view(encoders[i].MimeType) == mime) {
      clsid = encoders[i].Clsid;
      return true;
    }
  }
  return false;
}

// What the screen shows of the window's frame. Without a window manager the
// frame is the window's own drawing.
int Shot(HWND window, const std::wstring& file) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  Sleep(300);
  RECT frame;
  GetWindowRect(window, &frame);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, frame.left, frame.top, SRCCOPY);
  SelectObject(memory, previous);
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);
  CLSID png;
  int status = 1;
  {
    Gdiplus::Bitmap image(bitmap, nullptr);
    if (EncoderFor(L"image/png", png) && image.Save(file.c_str(), &png, nullptr) == Gdiplus::Ok) status = 0;
  }
  Gdiplus::GdiplusShutdown(token);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return status;
}

struct ControlSearch {
  int id;
  HWND found;
};

BOOL CALLBACK MatchId(HWND child, LPARAM context) {
  auto& search = *reinterpret_cast<ControlSearch*>(context);
  if (GetDlgCtrlID(child) != search.id) return TRUE;
  search.found = child;
  return FALSE;
}

HWND FindControl(HWND window, const std::wstring& caption, std::string_view name) {
  const FormDescription* form = DescriptionFor(caption);
  if (!form) return nullptr;
  ControlSearch search{win32::FormWindow::ControlId(*form, name), nullptr};
  EnumChildWindows(window, &MatchId, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

int Click(HWND window, const std::wstring& caption, std::string_view name) {
  HWND button = FindControl(window, caption, name);
  if (!button) return 1;
  PostMessageW(button, BM_CLICK, 0, 0);
  return 0;
}

int Select(HWND window, const std::wstring& caption, std::string_view name, const std::wstring& item) {
  HWND list = FindControl(window, caption, name);
  if (!list) return 1;
  const LRESULT index =
      SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(item.c_str()));
  if (index == CB_ERR) return 1;
  SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  return 0;
}

// A message box: its text is the static control the system gives id 65535.
int Answer(const std::wstring& title, bool hold) {
  HWND box = WaitForWindow(title, L"#32770");
  if (!box) return 1;
  std::printf("%s\n", Narrow(TextOf(GetDlgItem(box, 0xFFFF))).c_str());
  std::fflush(stdout);
  if (!hold) PostMessageW(box, WM_COMMAND, IDOK, 0);
  return 0;
}

// The open dialog's file name box is an edit inside the combo box with id 0x47C.
int Choose(const std::wstring& file) {
  for (int waited = 0; waited < kWaitMs; waited += 50) {
    HWND dialog = FindWindowW(L"#32770", nullptr);
    HWND nameBox = dialog ? GetDlgItem(dialog, 0x47C) : nullptr;
    if (nameBox) {
      HWND edit = FindWindowExW(nameBox, nullptr, L"Edit", nullptr);
      SetWindowTextW(edit ? edit : nameBox, file.c_str());
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      return 0;
    }
    Sleep(50);
  }
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  if (argc < 3) return 2;
  const std::wstring command = argv[1];
  const std::wstring target = argv[2];
  if (command == L"answer") return Answer(target, argc == 4 && std::wstring_view(argv[3]) == L"--hold");
  if (command == L"choose") return Choose(target);
  if (command == L"describe") return Describe(target);
  HWND window = WaitForWindow(target);
  if (!window) return 1;
  if (command == L"list") return List(window, target);
  if (command == L"shot" && argc == 4) return Shot(window, argv[3]);
  if (command == L"close") return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
  if (command == L"escape") return PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 1) ? 0 : 1;
  if (command == L"click" && argc == 4) return Click(window, target, Narrow(argv[3]));
  if (command == L"select" && argc == 5) return Select(window, target, Narrow(argv[3]), argv[4]);
  return 2;
}
