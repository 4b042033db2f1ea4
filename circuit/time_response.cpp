// Reconstruction of the response in the time domain from the solved spectrum, and its
// table and plot, paged like the frequency listings.
#include "circuit/time_response.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "circuit/analysis.h"
#include "circuit/codes.h"
#include "circuit/listing.h"
#include "circuit/program.h"
#include "circuit/solution_run.h"
#include "lib/fast_trig.h"
#include "lib/fixed_format.h"
#include "lib/plot_routines.h"
#include "lib/progress.h"

namespace zenta {

namespace {

// The sums are taken for a group of time points together, in one pass of the batch kernel
// over the terms. Each angle and each sum is formed exactly as for one point alone, term by
// term in order.
constexpr int kPointsAtOnce = 32;

struct PointGroup {
  double w[kPointsAtOnce] = {};      // 2 pi t of each point
  double value[kPointsAtOnce] = {};  // the sums
  double lower[kPointsAtOnce] = {};  // an envelope's lower sidebands
};

// Frequencies of the terms, accumulated line by line as the sums always did.
using LineFrequencies = std::array<double, kMaxPoints + 1>;

// The sum over lines first..last of magnitude times the cosine of frequency times w plus
// phase, from `start`.
void line_sums(const ResultTable& r, const LineFrequencies& freq, int first, int last, double start, int points,
               PointGroup& g) {
  const zt::CosineTerms terms{freq.data() + first, r.result_phase.data() + first, r.result_mag.data() + first,
                              std::max(last - first + 1, 0), start};
  zt::cos_sums(g.w, points, terms, g.value);
}

// Baseband waveform: coefficient 1 is the signed 0 Hz response, m at (m - 1) line spacings.
void baseband_sums(const Program& p, const LineFrequencies& freq, int points, PointGroup& g) {
  line_sums(p.results, freq, 2, p.waveform.coefficient_count, p.results.result_mag[1], points, g);
}

// RF waveform, time response: coefficient m at band_low + (m - 1) line spacings.
void rf_sums(const Program& p, const LineFrequencies& freq, int points, PointGroup& g) {
  line_sums(p.results, freq, 1, p.waveform.coefficient_count, 0.0, points, g);
}

// RF waveform, envelope: each sideband pair around the carrier c, the upper one with the
// carrier phase added and the lower one with its own phase taken off, on half the carrier.
// The pairs mirror about c; for an odd count N - m would pair each line with the wrong one.
// theta - phase is theta + (-phase), to the bit, so both go through the shifted sums.
void envelope_sums(const Program& p, const LineFrequencies& freq, int points, PointGroup& g) {
  const ResultTable& r = p.results;
  const int c = p.waveform.carrier_index;
  const int pairs = std::max(c - 1, 0);
  const double half = r.result_mag[c] / 2.0;
  std::array<double, kMaxPoints> lower_phase{}, lower_mag{};
  for (int j = 1; j <= pairs; ++j) {
    lower_phase[j - 1] = -r.result_phase[c - j];
    lower_mag[j - 1] = r.result_mag[c - j];
  }
  const zt::CosineTerms upper{freq.data() + 1, r.result_phase.data() + c + 1, r.result_mag.data() + c + 1, pairs, half,
                              r.result_phase[c]};
  const zt::CosineTerms lower{freq.data() + 1, lower_phase.data(), lower_mag.data(), pairs, half, r.result_phase[c]};
  zt::shifted_cos_sums(g.w, points, upper, g.value);
  zt::shifted_cos_sums(g.w, points, lower, g.lower);
  for (int i = 0; i < points; ++i) g.value[i] = std::fabs(g.value[i]) + std::fabs(g.lower[i]);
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
    zt::out_line(prog.con, std::string(kTimeTableHeading[0]));
    zt::write_margin(prog.con);
    zt::out_line(prog.con, std::string(kTimeTableHeading[1]));
  };
  auto row = [](Program& prog, int i) {
    const TimeResponse& tr = prog.time_response;
    zt::write_margin(prog.con);
    zt::out_line(prog.con, time_table_row(prog.config.prefixes, tr.time[i], tr.amplitude[i]));
  };
  write_paged_listing(p, p.time_limits.point_count, kTable, page_top, row);
}

// Returns false when the input ended in the limits dialogue.
bool time_plot(Program& p) {
  const TimeResponse& tr = p.time_response;
  zt::show_time_step(p.con, {zt::PlotProgram::circuit, &p.config.prefixes, "Sec", tr.time_of_smallest, tr.time_of_largest});
  zt::PlotAxis volts{zt::PlotProgram::circuit, &p.config.prefixes, "V", tr.smallest, tr.largest};
  if (zt::ask_plot_limits(p.con, p.buffers, volts, zt::kVoltageLimits) != 0) return false;
  const double lower = volts.lower;
  const double upper = volts.upper;
  auto page_top = [&volts](Program& prog, int page) {
    write_first_page_top(prog, page);
    zt::skip_printer_lines(prog.con, 2);
    zt::write_plot_scale(prog.con, volts, zt::kVoltsScale);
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

std::string time_table_row(const zt::PrefixTable& prefixes, double time, double amplitude) {
  return zt::format_eng_value(time, 6, prefixes) + "Sec" + zt::format_eng_value(amplitude, 5, prefixes) + "V  ";
}

bool reconstruct_time_response(Program& p) {
  const TimeLimits& tl = p.time_limits;
  TimeResponse& tr = p.time_response;
  const double two_pi = p.config.constants[zcfg::kTwoPi];
  const bool envelope = p.limits.result_kind == kEnvelopeResponse && p.waveform.carrier_freq != 0.0;
  const bool baseband = p.waveform.carrier_freq == 0.0;
  // Line m of a baseband or RF sum, sideband pair j of an envelope.
  LineFrequencies freq{};
  if (envelope) {
    for (int j = 1; j <= kMaxPoints; ++j) freq[j] = freq[j - 1] + p.limits.line_spacing;
  } else {
    freq[1] = baseband ? 0.0 : p.limits.band_low;
    for (int m = 2; m <= kMaxPoints; ++m) freq[m] = freq[m - 1] + p.limits.line_spacing;
  }
  PointGroup group;
  double t = tl.minimum - tl.step;
  for (int first = 1; first <= tl.point_count; first += kPointsAtOnce) {
    const int count = std::min(kPointsAtOnce, tl.point_count - first + 1);
    double times[kPointsAtOnce];
    for (int i = 0; i < count; ++i) {
      t += tl.step;
      times[i] = t;
      group.w[i] = two_pi * t;
    }
    if (envelope) envelope_sums(p, freq, count, group);
    else if (baseband) baseband_sums(p, freq, count, group);
    else rf_sums(p, freq, count, group);
    for (int i = 0; i < count; ++i) {
      zt::show_progress(p.con, first + i);
      const double v = group.value[i];
      if (!std::isfinite(v) || !std::isfinite(times[i])) {
        report_analysis_failure(p);
        return false;
      }
      tr.amplitude[first + i] = v;
      tr.time[first + i] = times[i];
    }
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
