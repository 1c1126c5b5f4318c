#pragma once
// Text from outside (file names, device paths, journal fields) kept both
// showable and recoverable. A byte that does not belong to valid UTF-8 is
// written as the four characters \xHH (two upper-case hex digits); nothing
// else changes. For a terminal, control characters (C0, DEL and C1: escape
// sequences, carriage returns) are written the same way, byte by byte, so
// that a name cannot move the cursor, recolour or rewrite what is shown.
//
// Where the exact bytes matter the caller keeps them too: a journal record
// holds a name that is not valid UTF-8 in hex beside its escaped text.

#include <string>
#include <string_view>

namespace vortaboot::operations {

bool IsValidUtf8(std::string_view text);

// Valid UTF-8 in any case: invalid bytes escaped, the rest unchanged.
std::string Utf8WithEscapes(std::string_view text);

// As Utf8WithEscapes, and control characters escaped as well.
std::string PrintableText(std::string_view text);

}  // namespace vortaboot::operations
