// RF carrier: the AM layout of the spectrum. The rfc dialogue, the RF-to-video conversion
// and the envelope tables are still to be built here.
#pragma once

namespace sigshape {

struct Program;
struct WaveformRecord;

// Turns the video spectrum into the AM layout on wave.carrier: lower sideband in entries
// 1..M, the carrier (twice the mean) in entry H, upper sideband in H+1..N-1, entry N zero;
// sets the frequency range and the polar tables.
void to_am(WaveformRecord& wave);

// The rfc command.
void rfc_command(Program& program);

}  // namespace sigshape
