/*
 * Maps each platform FileProblem to a fixed phrase for the user; Other, and any value outside the
 * listed cases, falls through to the system's own text carried in the error.
 */
#include "operations/file_problem_text.h"

namespace vortaboot::operations {

std::string FileProblemText(const platform::FileError& error) {
  using platform::FileProblem;
  switch (error.problem) {
    case FileProblem::None:
      return "ошибки нет";
    case FileProblem::NotFound:
      return "файл или папка не найдены";
    case FileProblem::IsFolder:
      return "это папка, а не файл";
    case FileProblem::NotAFolder:
      return "это не папка";
    case FileProblem::NotRegularFile:
      return "это не обычный файл (устройство, канал или сокет)";
    case FileProblem::AccessDenied:
      return "нет прав доступа";
    case FileProblem::NoSpace:
      return "нет места на диске";
    case FileProblem::ReadOnlyFileSystem:
      return "файловая система только для чтения";
    case FileProblem::TooLarge:
      return "файл слишком большой";
    case FileProblem::AlreadyExists:
      return "файл с таким именем уже есть";
    case FileProblem::Other:
      break;
  }
  // Other breaks out of the switch to here, so its wording comes from the platform and not from
  // this table.
  return error.systemText;
}

}  // namespace vortaboot::operations
