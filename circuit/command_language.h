// The circuit program's command table and its shell: words, handlers, and the shell's
// own small commands. Of the program's files only the start-up (shell.cpp) uses it.
#pragma once
#include "circuit/commands.h"
#include "lib/shell.h"

namespace zenta {

struct Program;

extern const zt::Shell<Program> kCircuitShell;

// Splits the command line into word1/word2 and sets command_index and argument_index
// (the second word is looked up for commands 1 to 25 only). Writes "Improper command"
// and returns false when the line names no command.
bool split_command_line(Program& program);
// Runs the command line in state.line.text. Returns false when the program is to end.
bool dispatch_command(Program& program);

}  // namespace zenta
