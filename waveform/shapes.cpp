// The descriptions' arithmetic: their refusals and the segments that each answer adds.
#include "waveform/shapes.h"

#include <array>
#include <cmath>

namespace sigshape {

namespace {

// Indexed by the integer value of Refusal, so the entries must keep the enum's order. The empty
// first entry belongs to none, and only carrier_too_low fills the continuation.
constexpr auto kRefusals = std::to_array<RefusalText>({
    {"", ""},
    {"Zero or Negative Repetition time not allowed, please re-enter", ""},
    {"Segment time entries must be Positive", ""},
    {"Total entry times must be less than Period", ""},
    {"Increment Time exceeds Period", ""},
    {"Amplitude must be within 0 and +1", ""},
    {"Negative frequency rejected", ""},
    {"No Waveform entered...", ""},
    {"Carrier frequency rejected...too low.  One or more lower sidebands will be", "at negative frequencies..."},
    {"No RF Waveform entered...", ""},
    {"RF to Video conversion rejected...fewer than 2 coefficients would remain", ""},
});
// Checks the number of entries, not their order, and relies on too_few_lines staying the last
// enumerator.
static_assert(kRefusals.size() == static_cast<std::size_t>(Refusal::too_few_lines) + 1);

// Gives all three durations the same length, so callers need not work out whether the line rises,
// falls or stays level.
void set_durations(SegmentWork& s, double duration) {
  s.rise_duration = duration;
  s.fall_duration = duration;
  s.flat_duration = duration;
}

}  // namespace

RefusalText refusal_text(Refusal refusal) { return kRefusals[static_cast<std::size_t>(refusal)]; }

void set_period(WaveformRecord& w, double period) {
  w.samples_valid = false;
  w.period = period;
  w.line_spacing = 1.0 / period;
}

Refusal period_refusal(double period) { return period > 0.0 ? Refusal::none : Refusal::period; }

// A single part may be 0, but not all three. A pulse that exactly fills the period is taken: 2 + 6
// + 2 in a period of 10.
Refusal pulse_refusal(const WaveformRecord& w, double rise, double top, double fall) {
  if (rise < 0.0 || top < 0.0 || fall < 0.0 || rise + top + fall <= 0.0) return Refusal::segment_times;
  if (w.period < rise + top + fall) return Refusal::total_times;
  return Refusal::none;
}

// Rise 1, top 3 and fall 2 give segments starting at 0, 1 and 4. A part of length 0 is skipped, so
// each later part sets its own start time and amplitudes instead of relying on the one before.
void pulse_segments(WaveformRecord& w, SegmentScratch& scratch, double rise, double top, double fall) {
  SegmentWork& s = w.segment;
  s.start_time = 0.0;
  s.rise_duration = rise;
  s.flat_duration = top;
  s.fall_duration = fall;
  clear_spectrum(w);
  s.start_amplitude = 0.0;
  s.end_amplitude = 1.0;
  if (rise != 0.0) add_segment(w, scratch);
  if (top != 0.0) {
    s.start_amplitude = s.end_amplitude = 1.0;
    s.start_time = rise;
    add_segment(w, scratch);
  }
  if (fall != 0.0) {
    s.start_amplitude = 1.0;
    s.end_amplitude = 0.0;
    s.start_time = rise + top;
    add_segment(w, scratch);
  }
}

void start_individual(WaveformRecord& w) {
  clear_spectrum(w);
  w.segment.start_time = 0.0;
  w.segment.start_amplitude = 0.0;
}

Refusal amplitude_refusal(double amplitude) {
  return amplitude < 0.0 || amplitude > 1.0 ? Refusal::amplitude : Refusal::none;
}

// The time is absolute, while the segment needs a length: after a point at 0.2, one at 0.5 gives d
// = 0.3.
void add_individual_segment(WaveformRecord& w, SegmentScratch& scratch, double time, double amplitude) {
  SegmentWork& s = w.segment;
  const double d = time - s.start_time;
  s.end_amplitude = amplitude;
  set_durations(s, d);
  add_segment(w, scratch);
  // Done after add_segment, so that the next line starts where this one ended.
  s.start_amplitude = s.end_amplitude;
  s.start_time = s.start_time + d;
}

Refusal increment_refusal(const WaveformRecord& w, double increment) {
  if (increment <= 0.0) return Refusal::segment_times;
  // An increment equal to the period is refused too, as no amplitude could then fall inside the
  // period.
  if (!(w.period > increment)) return Refusal::increment;
  return Refusal::none;
}

void start_equal(WaveformRecord& w, double increment, double& sample_time) {
  SegmentWork& s = w.segment;
  s.start_time = 0.0;
  s.start_amplitude = 0.0;
  s.end_amplitude = 0.0;  // the amplitude a hold keeps before the first entry
  sample_time = increment;
  clear_spectrum(w);
}

// Between entries sample_time stays one increment ahead of start_time. With period 10 and
// increment 2, a first entry of 0.5 draws 0 to 0.5 over 0..2 and leaves sample_time at 4; an entry
// of -2 then holds 0.5 over 2..6 and leaves it at 8.
bool add_equal_entry(WaveformRecord& w, SegmentScratch& scratch, double increment, double entry, double& sample_time) {
  SegmentWork& s = w.segment;
  set_durations(s, increment);
  if (entry < 0.0) {
    // A hold: the last amplitude is kept for |entry| increments.
    const double d = std::fabs(entry) * increment;
    sample_time = sample_time + d;
    if (!(sample_time < w.period)) return false;
    s.start_amplitude = s.end_amplitude;
    s.flat_duration = d;
    s.rise_duration = 0.0;
    s.fall_duration = 0.0;
    add_segment(w, scratch);
    s.start_time = s.start_time + d;
    return true;
  }
  s.end_amplitude = entry;
  add_segment(w, scratch);
  s.start_amplitude = entry;
  s.start_time = s.start_time + increment;
  sample_time = sample_time + increment;
  return sample_time < w.period;
}

}  // namespace sigshape
