// Handing one typed line to the command interpreter (/bin/sh), with the suite's own bin
// directory first on PATH. Replaceable, so that tests need not start processes.
#pragma once
#include <string>

namespace zt {

using CommandRunner = int (*)(const std::string& line);

// Runs the line and waits for it; returns its exit status (-1 when it could not start).
// A first word that names a suite program in any case runs that program; the word
// COMMAND (any case) starts an interactive shell that EXIT or exit ends.
int run_system_command(const std::string& line);
void set_command_runner(CommandRunner runner);  // nullptr restores /bin/sh

// The line as handed to /bin/sh -c: a suite program's name folded to lower case.
// Sets `interactive` when the line asks for an interactive shell.
std::string shell_command_line(const std::string& line, bool& interactive);

}  // namespace zt
