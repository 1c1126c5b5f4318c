#include "platform/stop_signals.h"

#include <signal.h>

#include <initializer_list>

namespace vortaboot::platform {
namespace {

volatile sig_atomic_t firstSignal = 0;
volatile sig_atomic_t signalCount = 0;

void noteStop(int signal) {
  if (firstSignal == 0) firstSignal = signal;
  if (signalCount < 2) signalCount = signalCount + 1;
}

// A signal ignored from the start stays ignored, as the shell wants for a
// program it runs in the background (Ctrl-C then reaches the foreground
// only) and nohup wants for SIGHUP.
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
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    if (!ignored(signal)) ::sigaction(signal, &action, nullptr);
  }
  ::signal(SIGPIPE, SIG_IGN);
}

bool stopRequested() { return signalCount != 0; }

int stopCount() { return signalCount; }

int stopExitStatus() { return firstSignal == 0 ? 0 : 128 + firstSignal; }

}  // namespace vortaboot::platform
