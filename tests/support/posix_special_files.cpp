#include <sys/stat.h>

#include "special_files.h"

namespace vortaboot::testing {

bool MakePipe(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

}  // namespace vortaboot::testing
