// The signals the programs handle themselves: a file-size limit that must fail a write
// rather than end the session, and Ctrl-C at a terminal, which abandons what is being
// typed or listed instead of the whole session.
#pragma once

namespace zt {

// Called once by each program's main. The file-size signal is ignored, so that a write
// past the limit fails with EFBIG and is reported. With `terminal` (standard input is a
// terminal) Ctrl-C is caught and only noted; piped sessions keep its usual meaning.
void install_signal_handlers(bool terminal);

// Whether Ctrl-C was pressed since the last take_interrupt; taking it clears it.
bool interrupt_pending();
bool take_interrupt();

// Waits until `fd` can be read or Ctrl-C is pressed, with no gap in which a Ctrl-C could
// be missed. Returns true when `fd` is ready, false for Ctrl-C (left pending) or an error.
bool wait_for_input(int fd);

}  // namespace zt
