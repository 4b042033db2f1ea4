// SIGSHAPE: connects the console to the terminal or to piped input, and runs the session.
#include <iostream>

#include <unistd.h>

#include "lib/fd_input.h"
#include "lib/signals.h"
#include "waveform/program.h"

int main() {
  static sigshape::Program program;
#ifdef ZENTA_COPROCESSOR
  program.coprocessor = true;
#endif
  zt::FdInputBuffer stdin_buffer(0);  // hands unread input to programs started from here
  zt::register_standard_input(&stdin_buffer);
  std::istream input(&stdin_buffer);
  program.con.input = &input;
  program.con.screen = &std::cout;
  program.con.use_readline = isatty(0) != 0;
  program.con.echo_input = !program.con.use_readline;
  zt::install_signal_handlers(program.con.use_readline);  // Ctrl-C is caught at a terminal only
  return sigshape::run(program);
}
