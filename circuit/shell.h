// The program shell's own commands: printer on/off, DOS escape, help, time display.
#pragma once
#include <string_view>

namespace zenta {

struct Program;

void not_implemented(Program& program);
// Writes the message, reads one line and hands it to the command interpreter.
void dos_escape(Program& program, std::string_view message);
void show_help(Program& program);
void show_time(Program& program);

}  // namespace zenta
