#pragma once
// Why a file or folder could not be used, in terms the caller can turn into
// a message: the few causes a user can act on, and the system's own words
// for the rest.

#include <string>

namespace vortaboot::platform {

enum class FileProblem {
  None,
  NotFound,        // no such file or folder
  IsFolder,        // a folder where a file was expected
  NotAFolder,      // a file where a folder was expected
  NotRegularFile,  // a device, pipe or socket
  AccessDenied,
  NoSpace,
  ReadOnlyFileSystem,
  TooLarge,  // larger than the caller's limit
  AlreadyExists,
  Other,  // see systemText
};

struct FileError {
  FileProblem problem = FileProblem::None;
  std::string systemText;  // the system's description, for Other

  explicit operator bool() const { return problem != FileProblem::None; }
};

}  // namespace vortaboot::platform
