#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "platform/posix/stop_signal_pipe.h"
#include "platform/stop_signals.h"

namespace vortaboot::platform {
namespace {

volatile sig_atomic_t firstSignal = 0;
volatile sig_atomic_t signalCount = 0;
int pipeEnds[2] = {-1, -1};

void noteStop(int signal) {
  if (firstSignal == 0) firstSignal = signal;
  if (signalCount < 2) signalCount = signalCount + 1;
  const int savedErrno = errno;
  const char wake = 1;
  if (pipeEnds[1] >= 0) (void)!::write(pipeEnds[1], &wake, 1);
  errno = savedErrno;
}

// A signal ignored from the start stays ignored, as the shell wants for a
// program it runs in the background (Ctrl-C then reaches the foreground
// only) and nohup wants for SIGHUP.
bool ignored(int signal) {
  struct sigaction current {};
  return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void openWakePipe() {
  if (pipeEnds[0] >= 0) return;
  if (::pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0) pipeEnds[0] = pipeEnds[1] = -1;
}

}  // namespace

void catchStopSignals() {
  openWakePipe();
  struct sigaction action {};
  action.sa_handler = noteStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking open, read or poll returns at once
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    if (!ignored(signal)) ::sigaction(signal, &action, nullptr);
  }
  ::signal(SIGPIPE, SIG_IGN);
}

bool stopRequested() { return signalCount != 0; }

int stopCount() { return signalCount; }

int stopExitStatus() { return firstSignal == 0 ? 0 : 128 + firstSignal; }

int StopSignalDescriptor() { return pipeEnds[0]; }

void DrainStopSignals() {
  char seen[16];
  if (pipeEnds[0] < 0) return;
  while (::read(pipeEnds[0], seen, sizeof seen) > 0) {
  }
}

}  // namespace vortaboot::platform
