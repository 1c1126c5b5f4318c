#include <sys/ioctl.h>
#include <fcntl.h>
#include <unistd.h>

#include <initializer_list>

#include "platform/terminal.h"

namespace vortaboot::platform {

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

int StandardErrorColumns() {
  struct winsize size {};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

int StandardOutputColumns() {
  struct winsize size {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

// /dev/null opened for reading only: writes to it fail with EBADF, as they
// would on the closed stream, and the number stays taken.
void HoldClosedStandardStreams() {
  for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(stream, F_GETFD) != -1) continue;
    const int held = ::open("/dev/null", O_RDONLY);
    if (held >= 0 && held != stream) {
      ::dup2(held, stream);
      ::close(held);
    }
  }
}

// A POSIX terminal takes the bytes as they are; UTF-8 is the norm.
void UseUtf8Console() {}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace vortaboot::platform
