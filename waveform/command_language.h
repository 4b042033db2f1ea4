// The waveform program's command table and its shell, and the shell's own commands (time
// limits, margins, name, remark, directory, clear, help, dos, on, off). Of the program's
// files only the start-up (shell.cpp) uses it.
#pragma once
#include <string_view>

#include "lib/shell.h"
#include "waveform/commands.h"

namespace sigshape {

struct Program;

extern const zt::Shell<Program> kWaveformShell;

// Runs the command line in state.line.text. Returns false when the program is to end.
bool dispatch_command(Program& program);

// The clear step: empty spectrum, video waveform, 200 coefficients.
void clear_step(Program& program);
// Time limits from one answer text; writes the error message when they are refused.
void set_time_limits(Program& program, std::string_view text);

}  // namespace sigshape
