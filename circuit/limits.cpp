// Frequency sweep and time interval (fre, imp, dc, tim, env), the point sequence of a run,
// and the settings display (set).
#include "circuit/limits.h"

#include <cmath>
#include <string>

#include "circuit/analysis.h"
#include "circuit/codes.h"
#include "circuit/commands.h"
#include "circuit/listing.h"
#include "circuit/program.h"
#include "circuit/results.h"
#include "lib/dialogues.h"
#include "lib/fixed_format.h"

namespace zenta {

namespace {

constexpr int kMaxTimeIntervals = 801;

// Only reports. set_frequency_limits calls it before it writes anything to p.limits, so a refused
// sweep leaves the earlier one in force.
void limits_error(Program& p) { zt::screen_line(p.con, "0 Error on Limits entry" + p.con.reenter_suffix); }


// Numbers typed on the command line: the line from its second word on.
bool limits_on_line(const Program& p) {
  // argument_start counts columns from 1, so requiring it to be above 0 also keeps the subtraction
  // in limits_from_line from wrapping round.
  return p.state.line.argument_index == zt::kWordHasDigit && p.state.line.argument_start > 0;
}

// Call only after limits_on_line has returned true. The result is padded to the width that the
// dialogue asks read_line for, so both sources hand the parser the same kind of field.
std::string limits_from_line(const Program& p) {
  return zt::pad_right(std::string_view(p.state.line.text).substr(p.state.line.argument_start - 1),
                       zt::kFieldWidth);
}

}  // namespace

// Also the outcome of a sweep entry whose delta is 0. The step of 0 with a count of 1 describes a
// single point, and write_limits_line then takes its linear form.
void set_dc_point(Program& p) {
  AnalysisLimits& lim = p.limits;
  lim.freq_min = lim.freq_max = lim.freq_step = 0.0;
  lim.point_count = 1;
  p.state.limits_changed = kChanged;
}

void set_frequency_limits(Program& p, std::string_view text) {
  double low = 0, high = 0, delta = 0;
  zt::read_three_values(text, p.config.prefixes, p.buffers, low, high, delta);
  // Tested before the range check, so a delta of 0 wins over whatever was typed for the other two:
  // 100,200,0 gives the 0 Hz point and no error.
  if (delta == 0.0) {
    set_dc_point(p);
    return;
  }
  // A negative delta asks for a logarithmic sweep, which divides by low and so cannot start at 0
  // Hz. A linear sweep may.
  if (low < 0 || high < 0 || low >= high || (low == 0 && delta < 0)) {
    limits_error(p);
    return;
  }
  // The count is judged as a real number: a step so small, or a count so large, that it
  // does not fit an integer is as much beyond the table as 201.
  double count = 0;
  double step = delta;
  if (delta > 0) {
    // Both ends count as points: 100,1000,100 gives n = 9 and a count of 10. Rounding settles a
    // delta that does not divide the range: 0,10,3 gives n = 3.33 and a count of 4.
    double n = (high - low) / delta;
    count = n <= 0 ? 1 : std::round(n + 1);
  } else {
    // The size of a negative delta is the number of points, with one gap fewer between them. For
    // 10,10000,-4 the ratio is 1000 over 3 gaps, so the factor is 10, stored as -10 with a count
    // of 4. The minus sign is what later marks the sweep as logarithmic.
    double intervals = std::fabs(delta);
    if (std::trunc(intervals) < 3) {
      limits_error(p);
      return;
    }
    step = -std::pow(10.0, std::log10(high / low) / (intervals - 1));
    count = std::round(intervals);
  }
  // Written as a negated test so that a count that is not a number is refused too. It must stay
  // ahead of the cast to int below, which is undefined for a value that does not fit.
  if (!(count <= kMaxPoints)) {
    limits_error(p);
    return;
  }
  AnalysisLimits& lim = p.limits;
  lim.freq_min = low;
  lim.freq_max = high;
  lim.freq_step = step;
  lim.point_count = static_cast<int>(count);
  p.state.limits_changed = kChanged;
}

void set_time_limits(Program& p, std::string_view text) {
  double low = 0, high = 0, delta = 0;
  zt::read_three_values(text, p.config.prefixes, p.buffers, low, high, delta);
  // enter_time_interval receives p.time_limits and does the judging, so unlike the sweep no fields
  // are stored here. time_stale is set only once the entry is accepted.
  if (zt::enter_time_interval(low, high, delta, kMaxTimeIntervals, p.time_limits) == zt::IntervalEntry::refused) {
    limits_error(p);
    return;
  }
  p.state.time_stale = kChanged;
}

void command_frequency_limits(Program& p) {
  std::string text;
  if (limits_on_line(p)) {
    text = limits_from_line(p);
  } else {
    zt::screen_open(p.con, "  Frequency Limits [Hz] (min,max,delta): ");
    zt::read_line(p.con, text, zt::kFieldWidth);
    // When reading has stopped there is no answer to judge, so the limits stay as they are and no
    // error is shown.
    if (zt::reading_stopped(p.con)) return;
  }
  set_frequency_limits(p, text);
}

void command_time_limits(Program& p) {
  std::string text;
  if (limits_on_line(p)) {
    text = limits_from_line(p);
  } else {
    zt::ask_time_limits(p.con, text);
    if (zt::reading_stopped(p.con)) return;
  }
  set_time_limits(p, text);
}

void command_frequency(Program& p) {
  const zt::CommandLine& line = p.state.line;
  const int arg = line.argument_index;
  // Only fre takes the dc word here; with imp it falls through to the later branches.
  if (line.command_index == kFre && arg == kDc) set_dc_point(p);
  else if (arg == kPri || arg == kPlo)
    results_request(p, arg == kPri ? kTable : kPlot, line.command_index == kFre ? kResponse : kImpedance);
  else command_frequency_limits(p);  // from the line when it holds numbers
}

void command_time(Program& p) {
  const zt::CommandLine& line = p.state.line;
  const int arg = line.argument_index;
  // Relies on the numeric order of the word codes: kPri and kWordHasDigit must not lie above kPlo,
  // or print requests and typed numbers would be refused here.
  if (arg > kPlo) zt::improper_command(p.con);
  else if (arg == kPri || arg == kPlo)
    results_request(p, arg == kPri ? kTable : kPlot, line.command_index == kTim ? kTimeResponse : kEnvelopeResponse);
  else command_time_limits(p);  // from the line when it holds numbers
}

void write_limits_line(Program& p, double lower, double upper, double step, std::string_view unit, int count) {
  const zt::PrefixTable& prefixes = p.config.prefixes;
  std::string u = zt::pad_right(unit, 3);
  // The carriage control, then the three blanks that the line opens with (as the
  // extremes line of a plot does).
  std::string line = " " + zt::blanks(3) + zt::format_eng_value(lower, 4, prefixes) + u + " Min., " +
                     zt::format_eng_value(upper, 4, prefixes) + u + " Max., ";
  // The sign of the step picks the form. A step of -10 with a count of 4 prints only the count as
  // logarithmic intervals, while a step of 0 or more prints the step with the count in brackets.
  if (step < 0) line += " " + zt::format_i(count, 3) + " Logarithmic Intervals";
  else line += zt::format_eng_value(step, 4, prefixes) + u + " Delta    (" + zt::format_i(count, 3) + ")";
  zt::screen_line(p.con, " ");
  zt::screen_line(p.con, line);
}

void write_directory_line(Program& p) {
  // A directory of blanks counts as none, just like an empty one.
  if (p.state.directory.find_first_not_of(' ') == std::string::npos) {
    zt::screen_text(p.con, " No Drive:\\Directory entered, defaults to ZENTA path");
  } else {
    zt::screen_line(p.con, " ");
    zt::screen_text(p.con, "Total Path: " + p.state.directory);
  }
}

void command_settings(Program& p) {
  // The output unit is switched to the screen before the header, which writes to the current unit,
  // and put back on the last line. A return added in between would have to restore it as well.
  int unit = p.con.output_unit;
  p.con.output_unit = zt::kScreen;
  const zt::PrefixTable& prefixes = p.config.prefixes;
  write_results_header(p);
  zt::screen_text(p.con, " Frequency Sweep -");
  const AnalysisLimits& lim = p.limits;
  write_limits_line(p, lim.freq_min, lim.freq_max, lim.freq_step, p.config.unit_names[zcfg::kUnitHz], lim.point_count);
  zt::screen_line(p.con, " ");
  zt::screen_open(p.con, "  Zero-db reference voltage: ");
  zt::screen_line(p.con, zt::format_eng_value(p.state.reference_voltage, 5, prefixes) + "V");
  const TimeLimits& t = p.time_limits;
  // A point count of 0 means that there is no time interval to show, so the whole section is left
  // out.
  if (t.point_count != 0) {
    zt::screen_line(p.con, " ");
    zt::screen_text(p.con, " Time Reconstruct Interval -");
    write_limits_line(p, t.minimum, t.maximum, t.step, p.config.unit_names[zcfg::kUnitSec], t.point_count);
  }
  zt::screen_line(p.con, " ");
  write_directory_line(p);
  p.con.output_unit = unit;
}

}  // namespace zenta
