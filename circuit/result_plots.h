// The character plots of the frequency response, the impedance and the spectrum.
#pragma once

namespace zenta {

struct Program;

// Plots of kinds 1 to 3 (output form 2, or 0 for "spe" alone), after their dialogues.
void write_frequency_plot(Program& program);

}  // namespace zenta
