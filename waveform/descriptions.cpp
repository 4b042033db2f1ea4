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
#include "waveform/shapes.h"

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

// A refusal of an answer, "  " and its text with the re-enter suffix.
void refuse(Program& p, Refusal refusal) {
  zt::screen_message(p.con, "  " + std::string(refusal_text(refusal).line) + p.con.reenter_suffix);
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
    const Refusal refusal = period_refusal(period);
    if (refusal == Refusal::none) {
      set_period(w, period);
      return true;
    }
    zt::screen_message(p.con, " " + std::string(refusal_text(refusal).line));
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
    const Refusal refusal = pulse_refusal(w, rise, top, fall);
    if (refusal == Refusal::none) break;
    refuse(p, refusal);
  }
  pulse_segments(w, p.segment_scratch, rise, top, fall);
  end_of_description(p);
  return true;
}

bool describe_individual(Program& p) {
  WaveformRecord& w = p.wave;
  p.wave_before = w;
  if (!ask_period(p)) return description_ended(p, false);
  start_individual(w);
  bool any_segment = false;
  while (segments_continue(w)) {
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
    if (const Refusal refusal = amplitude_refusal(amplitude); refusal != Refusal::none) {
      refuse(p, refusal);
      continue;
    }
    add_individual_segment(w, p.segment_scratch, time, amplitude);
    any_segment = true;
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
    if (const Refusal refusal = increment_refusal(w, h); refusal != Refusal::none) {
      refuse(p, refusal);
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
  double sample_time = 0.0;
  start_equal(w, h, sample_time);
  bool any_segment = false;
  std::string prompt;
  for (;;) {
    // The prompt as one record (the question, the time, "Sec : ") in a buffer kept from
    // segment to segment.
    prompt.assign("   Amplitude-to-be at");
    prompt.append(zt::format_eng_value(sample_time, 5, zt::kStandardPrefixes));
    prompt.append("Sec : ");
    zt::screen_open(p.con, prompt);
    double v = 0.0, unused2 = 0.0, unused3 = 0.0;
    if (!read_line_values(p, v, unused2, unused3)) return description_ended(p, any_segment);
    if (v >= 0.0) {
      if (const Refusal refusal = amplitude_refusal(v); refusal != Refusal::none) {
        refuse(p, refusal);
        continue;
      }
    }
    const bool more = add_equal_entry(w, p.segment_scratch, h, v, sample_time);
    any_segment = true;
    if (!more) break;
  }
  end_of_description(p);
  return true;
}

void end_of_description(Program& p) {
  zt::screen_message(p.con, "  End of waveform description...");
  lay_out_spectrum(p.wave);
}

}  // namespace sigshape
