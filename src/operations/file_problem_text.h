#pragma once
// Why a file could not be used, in words for the user.

#include <string>

#include "platform/file_problem.h"

namespace vortaboot::operations {

// "файл не найден", "это папка, а не файл", ...
std::string FileProblemText(const platform::FileError& error);

}  // namespace vortaboot::operations
