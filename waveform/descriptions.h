// The three waveform descriptions (pulse, individual segments, equal increments), the
// period question they share, and the end-of-description step. Each returns false when
// the input ended during the dialogue.
#pragma once

namespace sigshape {

struct Program;

bool ask_period(Program& program);
bool describe_pulse(Program& program);
bool describe_individual(Program& program);
bool describe_equal(Program& program);
// "  End of waveform description...", then the new waveform's spectrum laid out
// (lay_out_spectrum).
void end_of_description(Program& program);

}  // namespace sigshape
