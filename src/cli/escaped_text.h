#pragma once
// Text from files and devices made safe to print on a terminal: control
// characters and bytes that are not UTF-8 become \xHH, so that nothing
// moves the cursor and a name that is not UTF-8 can still be told byte for
// byte.

#include <string>

namespace vortaboot::cli {

std::string EscapedText(const std::string& text);

}  // namespace vortaboot::cli
