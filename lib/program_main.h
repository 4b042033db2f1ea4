// The main routine of both programs: the console on standard input and output, then the
// program's session. Each main.cpp calls program_main with its program's record and run.
#pragma once

namespace zt {

struct Console;

// Connects `con` to the terminal, or to piped input whose lines are echoed, catches
// Ctrl-C at a terminal only, and returns session(program).
int run_on_standard_streams(Console& con, int (*session)(void*), void* program);

// `Program` has a zt::Console `con` and a `coprocessor` flag (the M build).
template <class Program, int (*run)(Program&)>
int program_main(bool coprocessor) {
  static Program program;  // the program's tables: too large for the stack
  program.coprocessor = coprocessor;
  return run_on_standard_streams(
      program.con, [](void* p) { return run(*static_cast<Program*>(p)); }, &program);
}

}  // namespace zt
