// Signal set-up: SIGXFSZ ignored; SIGINT at a terminal turned into a flag.
#include "lib/signals.h"

#include <csignal>

namespace zt {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void note_interrupt(int) { g_interrupted = 1; }

}  // namespace

void install_signal_handlers(bool terminal) {
  std::signal(SIGXFSZ, SIG_IGN);
  if (!terminal) return;
  struct sigaction action {};
  action.sa_handler = note_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns, so the line can be abandoned
  sigaction(SIGINT, &action, nullptr);
}

bool interrupt_pending() { return g_interrupted != 0; }

bool take_interrupt() {
  bool was = g_interrupted != 0;
  g_interrupted = 0;
  return was;
}

}  // namespace zt
