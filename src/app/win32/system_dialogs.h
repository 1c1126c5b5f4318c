#pragma once
// The system's own dialogs: message boxes and the file-open dialog.

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/form_description.h"

namespace vortaboot::app::win32 {

// Modal for the whole program, centred on the screen, above the
// stay-on-top progress window it may report on.
void ShowErrorBox(const std::string& text, const std::wstring& caption = L"Error");
void ShowInformationBox(const std::string& text);

// Only an existing file in an existing folder; the read-only check box is
// hidden and the dialog can be resized. nullopt when closed without a file.
std::optional<std::filesystem::path> ChooseFile(HWND owner, const FileFilter& filter,
                                                const std::filesystem::path& initialFolder);

// The executable's file name up to its first dot, its first letter as it is
// and the rest in lower case: the caption of the box for an error no handler
// caught.
std::wstring ApplicationTitle(const std::filesystem::path& executablePath);

}  // namespace vortaboot::app::win32
