// The console of a program on standard input and output.
#include "lib/program_main.h"

#include <iostream>

#include <unistd.h>

#include "lib/console.h"
#include "lib/fd_input.h"
#include "lib/signals.h"

namespace zt {

int run_on_standard_streams(Console& con, int (*session)(void*), void* program) {
  FdInputBuffer stdin_buffer(0);  // hands unread input to programs started from here
  register_standard_input(&stdin_buffer);
  std::istream input(&stdin_buffer);
  con.input = &input;
  con.screen = &std::cout;
  con.use_readline = isatty(0) != 0;
  con.echo_input = !con.use_readline;
  install_signal_handlers(con.use_readline);  // Ctrl-C is caught at a terminal only
  return session(program);
}

}  // namespace zt
