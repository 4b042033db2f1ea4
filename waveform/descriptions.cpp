// Waveform descriptions: every segment goes into the coefficient tables as it is entered.
#include "waveform/descriptions.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "lib/console.h"
#include "lib/eng_number.h"
#include "lib/fixed_format.h"
#include "waveform/program.h"
#include "waveform/rf_carrier.h"

namespace sigshape {

namespace {

void ask(Program& p, const std::string& prompt) { zt::screen_open(p.con, " " + prompt); }

// A description ended by a read that failed. Ctrl-C keeps what was entered: the segments
// so far make the waveform, or, with none yet, the old waveform stays, period included.
// (At the end of input the program ends anyway.)
bool description_ended(Program& p, bool any_segment) {
  if (p.con.interrupted) {
    if (any_segment) end_of_description(p);
    else p.wave = *p.wave_before;
  }
  return false;
}

void set_durations(SegmentWork& s, double duration) {
  s.rise_duration = duration;
  s.fall_duration = duration;
  s.flat_duration = duration;
}

}  // namespace

bool ask_period(Program& p) {
  WaveformRecord& w = p.wave;
  w.samples_valid = false;
  for (;;) {
    zt::screen_line(p.con, " ");
    ask(p, " Repetition Time [Sec] : ");
    double period = 0.0, unused2 = 0.0, unused3 = 0.0;
    if (!read_line_values(p, period, unused2, unused3)) return false;
    if (period > 0.0) {
      w.period = period;
      w.line_spacing = 1.0 / period;
      return true;
    }
    zt::screen_message(p.con, " Zero or Negative Repetition time not allowed, please re-enter");
  }
}

bool describe_pulse(Program& p) {
  WaveformRecord& w = p.wave;
  p.wave_before = w;
  if (!ask_period(p)) return description_ended(p, false);
  double rise = 0.0, top = 0.0, fall = 0.0;
  for (;;) {
    ask(p, " Pulse Rise-time, Top-width, Fall-time [Sec] : ");
    if (!read_line_values(p, rise, top, fall)) return description_ended(p, false);
    if (rise < 0.0 || top < 0.0 || fall < 0.0 || rise + top + fall <= 0.0) {
      zt::screen_message(p.con, "  Segment time entries must be Positive" + p.con.reenter_suffix);
    } else if (w.period < rise + top + fall) {
      zt::screen_message(p.con, "  Total entry times must be less than Period" + p.con.reenter_suffix);
    } else {
      break;
    }
  }
  SegmentWork& s = w.segment;
  s.start_time = 0.0;
  s.rise_duration = rise;
  s.flat_duration = top;
  s.fall_duration = fall;
  clear_spectrum(w);
  s.start_amplitude = 0.0;
  s.end_amplitude = 1.0;
  if (rise != 0.0) add_segment(w, p.segment_scratch);
  if (top != 0.0) {
    s.start_amplitude = s.end_amplitude = 1.0;
    s.start_time = rise;
    add_segment(w, p.segment_scratch);
  }
  if (fall != 0.0) {
    s.start_amplitude = 1.0;
    s.end_amplitude = 0.0;
    s.start_time = rise + top;
    add_segment(w, p.segment_scratch);
  }
  end_of_description(p);
  return true;
}

bool describe_individual(Program& p) {
  WaveformRecord& w = p.wave;
  p.wave_before = w;
  if (!ask_period(p)) return description_ended(p, false);
  clear_spectrum(w);
  SegmentWork& s = w.segment;
  s.start_time = 0.0;
  s.start_amplitude = 0.0;
  bool any_segment = false;
  while (s.start_time < w.period) {
    ask(p, " Individual segment Time [Sec], Amplitude: ");
    double time = 0.0, amplitude = 0.0, unused = 0.0;
    if (!read_line_values(p, time, amplitude, unused)) return description_ended(p, any_segment);
    if (time <= 0.0) {
      zt::screen_line(p.con, " ");
      ask(p, "  Negative or Zero time...Finished with description? [Y/n] ");
      bool finished = zt::read_yes_no(p.con, true);
      if (zt::reading_stopped(p.con)) return description_ended(p, any_segment);
      if (finished) break;
      continue;  // asks again while t0 is below the period
    }
    if (amplitude < 0.0 || amplitude > 1.0) {
      zt::screen_message(p.con, "  Amplitude must be within 0 and +1" + p.con.reenter_suffix);
      continue;
    }
    const double d = time - s.start_time;
    s.end_amplitude = amplitude;
    set_durations(s, d);
    add_segment(w, p.segment_scratch);
    any_segment = true;
    s.start_amplitude = s.end_amplitude;
    s.start_time = s.start_time + d;
  }
  end_of_description(p);
  return true;
}

bool describe_equal(Program& p) {
  WaveformRecord& w = p.wave;
  p.wave_before = w;
  if (!ask_period(p)) return description_ended(p, false);
  double h = 0.0;
  for (;;) {
    ask(p, " Equal-Time-segment increment [Sec] : ");
    double unused2 = 0.0, unused3 = 0.0;
    if (!read_line_values(p, h, unused2, unused3)) return description_ended(p, false);
    if (h <= 0.0) {
      zt::screen_message(p.con, "  Segment time entries must be Positive" + p.con.reenter_suffix);
      continue;
    }
    if (!(w.period > h)) {
      zt::screen_message(p.con, "  Increment Time exceeds Period" + p.con.reenter_suffix);
      continue;
    }
    const double n = w.period / h;
    if (n <= 99.0) break;
    zt::screen_line(p.con, " ");
    // A count beyond the field only fills it with asterisks; keep the conversion defined.
    ask(p, "  " + zt::format_i(static_cast<long long>(std::min(std::trunc(n), 1.0e12)), 6) +
               " increments selected, do you want that many? [y/N] ");
    bool wanted = zt::read_yes_no(p.con, false);
    if (zt::reading_stopped(p.con)) return description_ended(p, false);
    if (wanted) break;
  }
  SegmentWork& s = w.segment;
  s.start_time = 0.0;
  s.start_amplitude = 0.0;
  s.end_amplitude = 0.0;  // the amplitude a hold keeps before the first entry
  double sample_time = h;
  clear_spectrum(w);
  bool any_segment = false;
  std::string prompt;
  for (;;) {
    set_durations(s, h);
    // The prompt as one record (the question, the time, "Sec : ") in a buffer kept from
    // segment to segment.
    prompt.assign("   Amplitude-to-be at");
    prompt.append(zt::format_eng_value(sample_time, 5, zt::kStandardPrefixes));
    prompt.append("Sec : ");
    zt::screen_open(p.con, prompt);
    double v = 0.0, unused2 = 0.0, unused3 = 0.0;
    if (!read_line_values(p, v, unused2, unused3)) return description_ended(p, any_segment);
    if (v < 0.0) {
      // A hold: the last amplitude is kept for |v| increments.
      const double d = std::fabs(v) * h;
      sample_time = sample_time + d;
      if (!(sample_time < w.period)) break;
      s.start_amplitude = s.end_amplitude;
      s.flat_duration = d;
      s.rise_duration = 0.0;
      s.fall_duration = 0.0;
      add_segment(w, p.segment_scratch);
      any_segment = true;
      s.start_time = s.start_time + d;
      continue;
    }
    if (v > 1.0) {
      zt::screen_message(p.con, "  Amplitude must be within 0 and +1" + p.con.reenter_suffix);
      continue;
    }
    s.end_amplitude = v;
    add_segment(w, p.segment_scratch);
    any_segment = true;
    s.start_amplitude = v;
    s.start_time = s.start_time + h;
    sample_time = sample_time + h;
    if (!(sample_time < w.period)) break;
  }
  end_of_description(p);
  return true;
}

void end_of_description(Program& p) {
  zt::screen_message(p.con, "  End of waveform description...");
  lay_out_spectrum(p.wave);
}

}  // namespace sigshape
