#include "platform/stop_signals.h"

#include <signal.h>

#include <initializer_list>

namespace vortaboot::platform {
namespace {

volatile sig_atomic_t stopSignals[2] = {0, 0};
volatile sig_atomic_t signalCount = 0;

void noteStop(int signal) {
  if (signalCount >= 2) return;
  stopSignals[signalCount] = signal;
  signalCount = signalCount + 1;
}

bool ignored(int signal) {
  struct sigaction current {};
  return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

void catchStopSignals() {
  struct sigaction action {};
  action.sa_handler = noteStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking open, read or poll returns at once
  for (int signal : {SIGINT, SIGHUP}) {
    if (!ignored(signal)) ::sigaction(signal, &action, nullptr);
  }
  ::sigaction(SIGTERM, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

bool stopRequested() { return signalCount != 0; }

int stopCount() { return signalCount; }

StopKind stopKind(int index) {
  switch (stopSignals[index == 0 ? 0 : 1]) {
    case SIGHUP: return StopKind::HangUp;
    case SIGTERM: return StopKind::Terminate;
    default: return StopKind::Interrupt;
  }
}

int stopExitStatus() { return stopSignals[0] == 0 ? 0 : 128 + stopSignals[0]; }

}  // namespace vortaboot::platform
