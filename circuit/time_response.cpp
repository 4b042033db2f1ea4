// Reconstruction of the response in the time domain from the solved spectrum, and its
// table and plot, paged like the frequency listings.
#include "circuit/time_response.h"

#include <cmath>
#include <string>

#include "circuit/analysis.h"
#include "circuit/codes.h"
#include "circuit/listing.h"
#include "circuit/program.h"
#include "circuit/solution_run.h"
#include "lib/fixed_format.h"
#include "lib/plot_routines.h"
#include "lib/progress.h"

namespace zenta {

namespace {

// Baseband waveform: coefficient 1 is the signed 0 Hz response, m at (m - 1) line spacings.
double baseband_sum(const Program& p, double w) {
  const ResultTable& r = p.results;
  const int n = p.waveform.coefficient_count;
  double v = r.result_mag[1];
  double freq = 0.0;
  for (int m = 2; m <= n; ++m) {
    freq += p.limits.line_spacing;
    v += r.result_mag[m] * std::cos(freq * w + r.result_phase[m]);
  }
  return v;
}

// RF waveform, time response: coefficient m at band_low + (m - 1) line spacings.
double rf_sum(const Program& p, double w) {
  const ResultTable& r = p.results;
  const int n = p.waveform.coefficient_count;
  double v = 0.0;
  double freq = p.limits.band_low;
  for (int m = 1; m <= n; ++m) {
    if (m > 1) freq += p.limits.line_spacing;
    v += r.result_mag[m] * std::cos(freq * w + r.result_phase[m]);
  }
  return v;
}

// RF waveform, envelope: each sideband pair around the carrier c, the upper one with the
// carrier phase added and the lower one with its own phase taken off, on half the carrier.
double envelope_sum(const Program& p, double w) {
  const ResultTable& r = p.results;
  const int c = p.waveform.carrier_index;
  const double carrier_phase = r.result_phase[c];
  double upper = r.result_mag[c] / 2.0;
  double lower = upper;
  double freq = 0.0;
  // The pairs mirror about c; for an odd count N - m would pair each line with the wrong one.
  for (int m = c + 1; m <= 2 * c - 1; ++m) {
    const int mirror = 2 * c - m;
    freq += p.limits.line_spacing;
    const double theta = freq * w + carrier_phase;
    upper += r.result_mag[m] * std::cos(r.result_phase[m] + theta);
    lower += r.result_mag[mirror] * std::cos(theta - r.result_phase[mirror]);
  }
  return std::fabs(upper) + std::fabs(lower);
}

// Largest and smallest amplitude and their times; on ties the last point wins.
void find_extremes(Program& p) {
  TimeResponse& tr = p.time_response;
  const double big = p.config.constants[zcfg::kLargeValue];
  tr.largest = -big;
  tr.smallest = big;
  for (int i = 1; i <= p.time_limits.point_count; ++i) {
    const double a = tr.amplitude[i];
    if (a >= tr.largest) {
      tr.largest = a;
      tr.time_of_largest = tr.time[i];
    }
    if (a <= tr.smallest) {
      tr.smallest = a;
      tr.time_of_smallest = tr.time[i];
    }
  }
}

void time_table(Program& p) {
  auto page_top = [](Program& prog, int page) {
    write_first_page_top(prog, page);
    zt::skip_printer_lines(prog.con, 2);
    zt::write_margin(prog.con);
    zt::out_line(prog.con, "     Time        Amplitude");
    zt::write_margin(prog.con);
    zt::out_line(prog.con, " -------------   ---------");
  };
  auto row = [](Program& prog, int i) {
    const zt::PrefixTable& prefixes = prog.config.prefixes;
    const TimeResponse& tr = prog.time_response;
    zt::write_margin(prog.con);
    zt::out_line(prog.con, zt::format_eng_value(tr.time[i], 6, prefixes) + "Sec" +
                               zt::format_eng_value(tr.amplitude[i], 5, prefixes) + "V  ");
  };
  write_paged_listing(p, p.time_limits.point_count, kTable, page_top, row);
}

// Returns false when the input ended in the limits dialogue.
bool time_plot(Program& p) {
  const TimeResponse& tr = p.time_response;
  double first_time = tr.time_of_smallest;
  double last_time = tr.time_of_largest;
  zt::plot_limits(p.con, zt::PlotProgram::circuit, p.config.prefixes, p.buffers, "Sec", first_time, last_time,
                  zt::kTimeStepSelector);
  double lower = tr.smallest;
  double upper = tr.largest;
  if (zt::plot_limits(p.con, zt::PlotProgram::circuit, p.config.prefixes, p.buffers, "V", lower, upper, zt::kVoltageLimits) != 0)
    return false;
  auto page_top = [&lower, &upper](Program& prog, int page) {
    write_first_page_top(prog, page);
    zt::skip_printer_lines(prog.con, 2);
    zt::plot_limits(prog.con, zt::PlotProgram::circuit, prog.config.prefixes, prog.buffers, "V", lower, upper, zt::kVoltsScale);
    zt::write_margin(prog.con);
    zt::out_line(prog.con, zt::blanks(14) + zt::pad_right(prog.config.plot_frame, zt::kPlotColumns));
  };
  auto row = [&lower, &upper](Program& prog, int i) {
    const TimeResponse& response = prog.time_response;
    std::string line = zt::pad_right(prog.config.plot_background, zt::kPlotColumns);
    zt::place_plot_point(line, response.amplitude[i], lower, upper, zt::kStar);
    zt::write_margin(prog.con);
    zt::out_line(prog.con, zt::format_eng_value(response.time[i], 6, prog.config.prefixes) + "Sec" + line);
  };
  write_paged_listing(p, p.time_limits.point_count, kPlot, page_top, row);
  return true;
}

}  // namespace

bool reconstruct_time_response(Program& p) {
  const TimeLimits& tl = p.time_limits;
  TimeResponse& tr = p.time_response;
  const double two_pi = p.config.constants[zcfg::kTwoPi];
  const bool envelope = p.limits.result_kind == kEnvelopeResponse && p.waveform.carrier_freq != 0.0;
  const bool baseband = p.waveform.carrier_freq == 0.0;
  double t = tl.minimum - tl.step;
  for (int i = 1; i <= tl.point_count; ++i) {
    zt::show_progress(p.con, i);
    t += tl.step;
    const double w = two_pi * t;
    const double v = envelope ? envelope_sum(p, w) : baseband ? baseband_sum(p, w) : rf_sum(p, w);
    if (!std::isfinite(v) || !std::isfinite(t)) {
      report_analysis_failure(p);
      return false;
    }
    tr.amplitude[i] = v;
    tr.time[i] = t;
  }
  find_extremes(p);
  return true;
}

void write_time_output(Program& p) {
  ProgramState& st = p.state;
  if (p.limits.line_spacing == 0.0 || p.time_limits.step == 0.0) {
    zt::screen_line(p.con, "0 NO Waveform data and/or Time Limits entered...");
    return;
  }
  if (p.limits.result_kind != st.last_kind || st.time_stale != kUpToDate) {
    zt::start_progress(p.con);
    if (!reconstruct_time_response(p)) {
      st.time_stale = kChanged;  // the table holds a part only
      return;
    }
  } else {
    find_extremes(p);
  }
  zt::clear_progress(p.con);
  if (p.limits.output_form == kPlot) {
    if (!time_plot(p)) return;
  } else {
    time_table(p);
  }
  st.last_kind = p.limits.result_kind;
  st.time_stale = kUpToDate;
}

}  // namespace zenta
