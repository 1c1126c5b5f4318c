/*
 * Counts SIGINT and SIGTERM up to 2 in a sig_atomic_t, which the installed handler sets and
 * InterruptCount reads.
 */
#include <signal.h>

#include "platform/interrupts.h"

namespace vortaboot::platform {
namespace {

volatile sig_atomic_t interrupts = 0;

extern "C" void countInterrupt(int) {
  if (interrupts < 2) interrupts = interrupts + 1;
}

}  // namespace

void CountInterrupts() {
  ::signal(SIGINT, countInterrupt);
  ::signal(SIGTERM, countInterrupt);
}

int InterruptCount() { return interrupts; }

}  // namespace vortaboot::platform
