// ZENTA: connects the console to the terminal or to piped input, and runs the session.
#include <iostream>

#include <unistd.h>

#include "circuit/program.h"
#include "lib/fd_input.h"
#include "lib/signals.h"

int main() {
  static zenta::Program program;
#ifdef ZENTA_COPROCESSOR
  program.coprocessor = true;
#endif
  zt::FdInputBuffer unbuffered_stdin(0);  // leaves unread input to programs started from here
  std::istream input(&unbuffered_stdin);
  program.con.input = &input;
  program.con.screen = &std::cout;
  program.con.use_readline = isatty(0) != 0;
  program.con.echo_input = !program.con.use_readline;
  zt::install_signal_handlers(false);
  return zenta::run(program);
}
