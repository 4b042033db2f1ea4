// RF carrier: the AM layout of the spectrum, the rfc dialogue with its RF-to-video
// conversion, and the envelope spectrum of an AM waveform.
#pragma once
#include "waveform/shapes.h"

namespace sigshape {

struct Program;
struct WaveformRecord;

// Turns the video spectrum into the AM layout on wave.carrier: lower sideband in entries
// 1..M, the carrier (twice the mean) in entry H, upper sideband in H+1..N-1, entry N zero;
// sets the frequency range and the polar tables.
void to_am(WaveformRecord& wave);
// Frequency range and polar tables of a new waveform: the video layout, or the AM layout
// (to_am) when a carrier is set. The time samples are out of date.
void lay_out_spectrum(WaveformRecord& wave);

// The rfc command: refusals, a first carrier (to_am), a new carrier for an AM waveform,
// or the conversion back to video for a carrier of 0. Returns at end of input with
// program.con.input_ended set.
void rfc_command(Program& program);

// rfc's arithmetic: why a carrier is refused (0 Hz asks for the conversion to video, whose
// refusals are video_refusal's), and a carrier taken: a first one lays the spectrum out
// on it, a new one moves the spectrum.
Refusal carrier_refusal(const WaveformRecord& wave, double carrier);
void set_carrier(WaveformRecord& wave, double carrier);
// The conversion back to video: its refusals, and the upper sideband moved down to a
// video spectrum of H coefficients.
Refusal video_refusal(const WaveformRecord& wave);
void convert_to_video(WaveformRecord& wave);

// The conversion question and, when answered y, the upper sideband moved down to a video
// spectrum of H coefficients.
void to_video(Program& program);

// Envelope tables E(1..H), F(1..H) from the sidebands; nothing for a video waveform.
void prepare_envelope(WaveformRecord& wave);
// The envelope at the time cursor, from the envelope tables.
double sample_envelope(const WaveformRecord& wave);
// The same at times[0..count), into values.
void sample_envelope_at(const WaveformRecord& wave, const double* times, int count, double* values);

}  // namespace sigshape
