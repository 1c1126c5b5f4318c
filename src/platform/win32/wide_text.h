#pragma once
// UTF-8 inside the program, UTF-16 at the Win32 boundary.

#include <windows.h>

#include <string>
#include <string_view>

namespace vortaboot::platform::win32 {

std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);

// The system's own description of an error code, as UTF-8, without the
// trailing line break; the code itself when the system has none.
std::string SystemMessage(DWORD code);

}  // namespace vortaboot::platform::win32
