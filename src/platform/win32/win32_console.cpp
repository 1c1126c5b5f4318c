#include <windows.h>
// CommandLineToArgvW is declared by shellapi.h, which needs windows.h first.
#include <shellapi.h>

#include <cstdlib>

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

UINT originalOutputCodePage = 0;

void RestoreOutputCodePage() { ::SetConsoleOutputCP(originalOutputCodePage); }

}  // namespace

bool StandardErrorIsTerminal() { return EnableVirtualTerminal(::GetStdHandle(STD_ERROR_HANDLE)); }

namespace {

// The visible window's width: the buffer is often far wider, and a line as
// long as the buffer would still wrap on screen.
int WindowColumns(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO information{};
  if (!::GetConsoleScreenBufferInfo(console, &information)) return 0;
  return information.srWindow.Right - information.srWindow.Left + 1;
}

}  // namespace

int StandardErrorColumns() { return WindowColumns(::GetStdHandle(STD_ERROR_HANDLE)); }

// A console that refuses virtual-terminal processing gets plain lines.
bool StandardOutputIsTerminal() { return EnableVirtualTerminal(::GetStdHandle(STD_OUTPUT_HANDLE)); }

int StandardOutputColumns() { return WindowColumns(::GetStdHandle(STD_OUTPUT_HANDLE)); }

// A handle the program was started without is never handed to a file it
// opens later, unlike a POSIX descriptor: writes to it simply fail.
void HoldClosedStandardStreams() {}

// The program writes UTF-8; the console shows it as such only with the
// UTF-8 output code page. Redirected output keeps its bytes unchanged. The
// console is shared with the shell, which gets its own code page back.
void UseUtf8Console() {
  originalOutputCodePage = ::GetConsoleOutputCP();
  if (originalOutputCodePage == 0 || originalOutputCodePage == CP_UTF8) return;
  if (::SetConsoleOutputCP(CP_UTF8)) std::atexit(RestoreOutputCodePage);
}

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
