#include "special_files.h"

namespace vortaboot::testing {

// Windows keeps its named pipes in a namespace of their own, never in a folder.
bool MakePipe(const std::filesystem::path&) { return false; }

// Nor does it keep devices in folders.
bool MakeEmptyCharacterDevice(const std::filesystem::path&) { return false; }

}  // namespace vortaboot::testing
