#pragma once
// TQV_RS232_SetNumDlg: the modal port-number dialog, a drop-down list of the
// COM ports found with the focus on it, OK (Enter) and Cancel (Esc).

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace vortaboot::app::win32 {

// `selected` is the index of the item to preselect, or -1 for none. nullopt
// when cancelled; otherwise the chosen index, -1 for none.
std::optional<int> RunPortNumberDialog(HWND owner, const std::vector<std::string>& items, int selected);

}  // namespace vortaboot::app::win32
