#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "special_files.h"

namespace vortaboot::testing {

bool MakePipe(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

// Major 1, minor 3: the null device's numbers, on a node of the test's own.
bool MakeEmptyCharacterDevice(const std::filesystem::path& path) {
  return ::mknod(path.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0;
}

}  // namespace vortaboot::testing
