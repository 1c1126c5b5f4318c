#pragma once
// Creating a file that must not exist yet: whatever has the name already,
// a link included, is left as it is.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace vortaboot::platform {

struct NewFileResult {
  bool created = false;
  bool existed = false;  // something by that name was there already
  std::string failure;   // why it could not be made, when neither of the above
};

NewFileResult WriteNewFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

}  // namespace vortaboot::platform
