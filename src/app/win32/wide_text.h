#pragma once
// The program's texts are UTF-8; the system's window functions take UTF-16.

#include <string>
#include <string_view>

namespace vortaboot::app::win32 {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

}  // namespace vortaboot::app::win32
