// The disk commands: rea, wri, bri and sav, and the drive and directory (dri, dir).
#pragma once

#include "lib/file_dialogue.h"

namespace zenta {

struct Program;
struct SolutionFile;

// rea, wri, bri, sav (by the current command index).
void command_file(Program& program);
// dri and dir: the prefix of every file path.
void command_directory(Program& program);
// Everything a solution file holds, taken over as bri takes it: node of solution, kind,
// form, sweep or waveform plan, names, flags, the phase plot's limits and the results.
void take_over_solution(Program& program, const SolutionFile& solution);
// The file dialogue as the circuit program runs it: its kind names, suffix, name, directory.
zt::FileDialogue circuit_file_dialogue(const Program& program);

}  // namespace zenta
