// The arithmetic of the descriptions without their dialogues: which answers they refuse
// (and the carrier's refusals, rf_carrier.h), and the segments each answer adds. The
// dialogues ask and call these; the Python module calls them with the same values, so its
// coefficients are SIGSHAPE's.
#pragma once
#include <string_view>

#include "waveform/coefficients.h"

namespace sigshape {

// What an answer is refused for; none when it is taken.
enum class Refusal : int {
  none,
  period,            // a repetition time of 0 or less
  segment_times,     // a negative time, or all of them 0
  total_times,       // the pulse does not fit in the period
  increment,         // the equal-time increment is not below the period
  amplitude,         // outside 0 to 1
  negative_carrier,
  no_waveform,       // rfc before any description
  carrier_too_low,   // a lower sideband would be below 0 Hz
  no_rf_waveform,    // conversion to video of a video waveform
  too_few_lines,     // conversion to video would leave fewer than 2 coefficients
};

// The refusal as SIGSHAPE says it, without leading blanks or the re-enter suffix: one
// line, and for carrier_too_low a second one (else empty).
struct RefusalText {
  std::string_view line;
  std::string_view continuation;
};
RefusalText refusal_text(Refusal refusal);

// A new description's period: the line spacing follows; the time samples are out of date.
void set_period(WaveformRecord& wave, double period);
Refusal period_refusal(double period);

// pul: the pulse's times, then its (up to) three segments from a cleared spectrum.
Refusal pulse_refusal(const WaveformRecord& wave, double rise, double top, double fall);
void pulse_segments(WaveformRecord& wave, SegmentScratch& scratch, double rise, double top, double fall);

// ind: from a cleared spectrum at time 0 and amplitude 0, a straight line to each point
// (time in seconds from the start of the period, amplitude 0 to 1), while the segments
// have not reached the period.
void start_individual(WaveformRecord& wave);
Refusal amplitude_refusal(double amplitude);
void add_individual_segment(WaveformRecord& wave, SegmentScratch& scratch, double time, double amplitude);
inline bool segments_continue(const WaveformRecord& wave) { return wave.segment.start_time < wave.period; }

// equ: amplitudes at equal increments from a cleared spectrum; `sample_time` is the time
// of the next amplitude, which the prompt shows. A negative entry holds the last amplitude
// for |entry| increments. Returns false once the period is reached (the description ends).
Refusal increment_refusal(const WaveformRecord& wave, double increment);
void start_equal(WaveformRecord& wave, double increment, double& sample_time);
bool add_equal_entry(WaveformRecord& wave, SegmentScratch& scratch, double increment, double entry, double& sample_time);

}  // namespace sigshape
