#pragma once
// Paths and the UTF-8 text the program keeps everywhere else. A path made
// from a plain string, or turned into one, would use the system's narrow
// encoding instead, which on some systems cannot hold Cyrillic letters.

#include <filesystem>
#include <string>
#include <string_view>

namespace vortaboot::platform {

std::filesystem::path PathFromUtf8(std::string_view text);
std::string Utf8Of(const std::filesystem::path& path);

}  // namespace vortaboot::platform
