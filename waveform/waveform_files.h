// The waveform file: N + 3 lines (I4,5(I5),A48 / 2(E15.7) / 2(E15.7) / N x 2(E15.7)),
// and the wri and get commands that write and read it.
#pragma once
#include "lib/waveform_file.h"
#include "waveform/coefficients.h"

namespace sigshape {

struct Program;

// The file format is the shared library's, so that both programs read the same records.
using zt::WaveformFile;
using zt::format_waveform_file;
using zt::parse_waveform_file;
static_assert(kMaxCoefficients == zt::kMaxWaveformCoefficients);

// The file contents of the program's current waveform, and taking them over.
WaveformFile current_waveform_file(const Program& program);

// wri and get; `given` is true when word 2 names the file. Return false when the input
// ended during the dialogue.
bool write_command(Program& program, bool given);
bool get_command(Program& program, bool given);

}  // namespace sigshape
