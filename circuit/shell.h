// The program shell's own commands: printer on/off, DOS escape, help, time display, margins.
#pragma once

namespace zenta {

struct Program;

void not_implemented(Program& program);
void command_dos(Program& program);
void show_help(Program& program);
void show_time(Program& program);
void command_margins(Program& program);

}  // namespace zenta
