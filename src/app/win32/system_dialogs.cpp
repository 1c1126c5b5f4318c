/*
 * Wraps the system message boxes and the file-open dialog for the Win32 window, widening the
 * program's UTF-8 texts to UTF-16 on the way in. The boxes have no owner window and share one set
 * of flags. The file dialog is filled from a FileFilter and an optional start folder.
 */
#include "app/win32/system_dialogs.h"

#include <commdlg.h>

#include <vector>

#include "platform/win32/wide_text.h"

namespace vortaboot::app::win32 {

using platform::win32::Widen;
namespace {

constexpr UINT kBoxFlags = MB_OK | MB_TASKMODAL | MB_TOPMOST | MB_SETFOREGROUND;

// "description\0pattern\0\0", as the dialog takes it.
std::wstring FilterText(const FileFilter& filter) {
  std::wstring text = Widen(filter.description);
  text.push_back(L'\0');
  text += Widen(filter.pattern);
  // Only one terminator is pushed after the pattern; the second one the dialog needs is the null
  // that c_str() keeps after the string's last character.
  text.push_back(L'\0');
  return text;
}

}  // namespace

void ShowErrorBox(const std::string& text, const std::wstring& caption) {
  MessageBoxW(nullptr, Widen(text).c_str(), caption.c_str(), kBoxFlags | MB_ICONERROR);
}

void ShowInformationBox(const std::string& text) {
  MessageBoxW(nullptr, Widen(text).c_str(), L"Information", kBoxFlags | MB_ICONINFORMATION);
}

std::optional<std::filesystem::path> ChooseFile(HWND owner, const FileFilter& filter,
                                                const std::filesystem::path& initialFolder) {
  const std::wstring filterText = FilterText(filter);
  // The chosen path comes back in this buffer, whose size goes in nMaxFile, and is read up to its
  // first null.
  std::vector<wchar_t> chosen(32768, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filterText.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = chosen.data();
  dialog.nMaxFile = static_cast<DWORD>(chosen.size());
  // An empty folder gives no start folder, so the dialog picks its own.
  dialog.lpstrInitialDir = initialFolder.empty() ? nullptr : initialFolder.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLESIZING;
  if (!GetOpenFileNameW(&dialog)) return std::nullopt;
  return std::filesystem::path(chosen.data());
}

std::wstring ApplicationTitle(const std::filesystem::path& executablePath) {
  const std::wstring fileName = executablePath.filename().wstring();
  // With no dot, find gives npos and the whole name is kept. Example: "MyTool.Main.exe" is cut to
  // "MyTool", and lowering every character after the first gives "Mytool".
  std::wstring title = fileName.substr(0, fileName.find(L'.'));
  if (title.size() > 1) CharLowerBuffW(title.data() + 1, static_cast<DWORD>(title.size() - 1));
  return title;
}

}  // namespace vortaboot::app::win32
