#include <windows.h>
// CommandLineToArgvW is declared by shellapi.h, which needs windows.h first.
#include <shellapi.h>

#include "platform/terminal.h"
#include "platform/win32/wide_text.h"

namespace vortaboot::platform {
namespace {

// Progress is redrawn in place with "\r" and an erase-line sequence, which a
// console understands only with virtual-terminal processing on.
bool EnableVirtualTerminal(HANDLE console) {
  DWORD mode = 0;
  if (!::GetConsoleMode(console, &mode)) return false;
  if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
  return ::SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace

bool StandardErrorIsTerminal() { return EnableVirtualTerminal(::GetStdHandle(STD_ERROR_HANDLE)); }

// The program writes UTF-8; the console shows it as such only with the
// UTF-8 output code page. Redirected output keeps its bytes unchanged.
void UseUtf8Console() { ::SetConsoleOutputCP(CP_UTF8); }

// The C runtime's argv is in the ANSI code page, which loses Cyrillic file
// names on most systems; the wide command line keeps them.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(win32::Narrow(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

}  // namespace vortaboot::platform
