/*
 * Catches SIGINT, SIGHUP and SIGTERM, records the numbers of the first two, and writes one byte
 * per signal into a non-blocking wake pipe so that a poll on StopSignalDescriptor wakes. The query
 * functions read the recorded numbers; catchStopSignals must run first for the pipe to exist.
 */
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "platform/posix/stop_signal_pipe.h"
#include "platform/stop_signals.h"

namespace vortaboot::platform {
namespace {

volatile sig_atomic_t stopSignals[2] = {0, 0};
volatile sig_atomic_t signalCount = 0;
int pipeEnds[2] = {-1, -1};

void noteStop(int signal) {
  if (signalCount < 2) {
    stopSignals[signalCount] = signal;
    signalCount = signalCount + 1;
  }
  // The handler saves and restores errno so the interrupted code still sees its own value after
  // the write.
  const int savedErrno = errno;
  const char wake = 1;
  if (pipeEnds[1] >= 0) (void)!::write(pipeEnds[1], &wake, 1);
  errno = savedErrno;
}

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
  for (int signal : {SIGINT, SIGHUP}) {
    // SIGINT and SIGHUP stay ignored when they were ignored at start, as under nohup, whereas
    // SIGTERM is caught regardless.
    if (!ignored(signal)) ::sigaction(signal, &action, nullptr);
  }
  ::sigaction(SIGTERM, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

bool stopRequested() { return signalCount != 0; }

int stopCount() { return signalCount; }

StopKind stopKind(int index) {
  switch (stopSignals[index == 0 ? 0 : 1]) {
    case SIGHUP:
      return StopKind::HangUp;
    case SIGTERM:
      return StopKind::Terminate;
    default:
      return StopKind::Interrupt;
  }
}

// The shell's 128 plus the signal number: a first SIGINT (2) gives 130, and no signal gives 0.
int stopExitStatus() { return stopSignals[0] == 0 ? 0 : 128 + stopSignals[0]; }

int StopSignalDescriptor() { return pipeEnds[0]; }

void DrainStopSignals() {
  char seen[16];
  if (pipeEnds[0] < 0) return;
  while (::read(pipeEnds[0], seen, sizeof seen) > 0) {
  }
}

}  // namespace vortaboot::platform
