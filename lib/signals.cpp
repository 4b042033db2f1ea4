// Signal set-up: SIGXFSZ ignored; SIGINT at a terminal turned into a flag.
#include "lib/signals.h"

#include <cerrno>
#include <csignal>

#include <poll.h>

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
  // Restarted calls: a write to the screen blocked at the moment of Ctrl-C must not fail
  // (the stream would lose its state). The line reader waits in ppoll, which a signal
  // always breaks.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

bool interrupt_pending() { return g_interrupted != 0; }

bool take_interrupt() {
  bool was = g_interrupted != 0;
  g_interrupted = 0;
  return was;
}

bool wait_for_input(int fd) {
  // SIGINT is held back while the flag is looked at, and let through only inside ppoll.
  sigset_t held, before;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigprocmask(SIG_BLOCK, &held, &before);
  bool ready = false;
  for (;;) {
    if (g_interrupted != 0) break;
    pollfd watched{fd, POLLIN, 0};
    int n = ppoll(&watched, 1, nullptr, &before);
    if (n > 0) {
      ready = true;
      break;
    }
    if (n < 0 && errno != EINTR) break;
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return ready;
}

}  // namespace zt
