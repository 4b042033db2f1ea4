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

// The sums are taken for four time points together: their cosines go to the batch kernel
// in one call, and the four running sums are independent chains. Each angle and each sum
// is formed exactly as for one point alone, term by term in order. Terms are stored point
// by point within a term (angle[4 t + i]), so the work on the four points is side by side.
constexpr int kPointsAtOnce = 4;
constexpr int kTermsPerPoint = 2 * kMaxPoints;  // two per sideband pair of an envelope

struct PointGroup {
  double w[kPointsAtOnce] = {};      // 2 pi t of each point
  double value[kPointsAtOnce] = {};  // the sums
  double angle[kPointsAtOnce * kTermsPerPoint];
  double cosine[kPointsAtOnce * kTermsPerPoint];
};

// Frequencies of the terms, accumulated line by line as the sums always did.
using LineFrequencies = std::array<double, kMaxPoints + 1>;

// The sum over lines first..last of magnitude times the cosine of frequency times w plus
// phase, from `start`.
void line_sums(const ResultTable& r, const LineFrequencies& freq, int first, int last, double start, PointGroup& g) {
  const int terms = std::max(last - first + 1, 0);
  const double w0 = g.w[0], w1 = g.w[1], w2 = g.w[2], w3 = g.w[3];
  for (int t = 0; t < terms; ++t) {
    const double f = freq[first + t];
    const double phase = r.result_phase[first + t];
    double* angle = g.angle + kPointsAtOnce * t;
    angle[0] = f * w0 + phase;
    angle[1] = f * w1 + phase;
    angle[2] = f * w2 + phase;
    angle[3] = f * w3 + phase;
  }
  zt::cos_many(g.angle, g.cosine, kPointsAtOnce * terms);
  double v0 = start, v1 = start, v2 = start, v3 = start;
  for (int t = 0; t < terms; ++t) {
    const double mag = r.result_mag[first + t];
    const double* cosine = g.cosine + kPointsAtOnce * t;
    v0 += mag * cosine[0];
    v1 += mag * cosine[1];
    v2 += mag * cosine[2];
    v3 += mag * cosine[3];
  }
  g.value[0] = v0;
  g.value[1] = v1;
  g.value[2] = v2;
  g.value[3] = v3;
}

// Baseband waveform: coefficient 1 is the signed 0 Hz response, m at (m - 1) line spacings.
void baseband_sums(const Program& p, const LineFrequencies& freq, PointGroup& g) {
  line_sums(p.results, freq, 2, p.waveform.coefficient_count, p.results.result_mag[1], g);
}

// RF waveform, time response: coefficient m at band_low + (m - 1) line spacings.
void rf_sums(const Program& p, const LineFrequencies& freq, PointGroup& g) {
  line_sums(p.results, freq, 1, p.waveform.coefficient_count, 0.0, g);
}

// RF waveform, envelope: each sideband pair around the carrier c, the upper one with the
// carrier phase added and the lower one with its own phase taken off, on half the carrier.
// The pairs mirror about c; for an odd count N - m would pair each line with the wrong one.
void envelope_sums(const Program& p, const LineFrequencies& freq, PointGroup& g) {
  const ResultTable& r = p.results;
  const int c = p.waveform.carrier_index;
  const double carrier_phase = r.result_phase[c];
  const int pairs = std::max(c - 1, 0);
  const double w0 = g.w[0], w1 = g.w[1], w2 = g.w[2], w3 = g.w[3];
  for (int j = 1; j <= pairs; ++j) {
    const double f = freq[j];
    const double theta[kPointsAtOnce] = {f * w0 + carrier_phase, f * w1 + carrier_phase, f * w2 + carrier_phase,
                                         f * w3 + carrier_phase};
    double* angle = g.angle + kPointsAtOnce * 2 * (j - 1);
    for (int i = 0; i < kPointsAtOnce; ++i) {
      angle[i] = r.result_phase[c + j] + theta[i];
      angle[kPointsAtOnce + i] = theta[i] - r.result_phase[c - j];
    }
  }
  zt::cos_many(g.angle, g.cosine, kPointsAtOnce * 2 * pairs);
  const double half = r.result_mag[c] / 2.0;
  double u0 = half, u1 = half, u2 = half, u3 = half, l0 = half, l1 = half, l2 = half, l3 = half;
  for (int j = 1; j <= pairs; ++j) {
    const double upper = r.result_mag[c + j];
    const double lower = r.result_mag[c - j];
    const double* cosine = g.cosine + kPointsAtOnce * 2 * (j - 1);
    u0 += upper * cosine[0];
    u1 += upper * cosine[1];
    u2 += upper * cosine[2];
    u3 += upper * cosine[3];
    l0 += lower * cosine[4];
    l1 += lower * cosine[5];
    l2 += lower * cosine[6];
    l3 += lower * cosine[7];
  }
  g.value[0] = std::fabs(u0) + std::fabs(l0);
  g.value[1] = std::fabs(u1) + std::fabs(l1);
  g.value[2] = std::fabs(u2) + std::fabs(l2);
  g.value[3] = std::fabs(u3) + std::fabs(l3);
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
  // Line m of a baseband or RF sum, sideband pair j of an envelope.
  LineFrequencies freq{};
  if (envelope) {
    for (int j = 1; j <= kMaxPoints; ++j) freq[j] = freq[j - 1] + p.limits.line_spacing;
  } else {
    freq[1] = baseband ? 0.0 : p.limits.band_low;
    for (int m = 2; m <= kMaxPoints; ++m) freq[m] = freq[m - 1] + p.limits.line_spacing;
  }
  static PointGroup group;
  double t = tl.minimum - tl.step;
  for (int first = 1; first <= tl.point_count; first += kPointsAtOnce) {
    const int count = std::min(kPointsAtOnce, tl.point_count - first + 1);
    double times[kPointsAtOnce];
    for (int i = 0; i < count; ++i) {
      t += tl.step;
      times[i] = t;
      group.w[i] = two_pi * t;
    }
    for (int i = count; i < kPointsAtOnce; ++i) group.w[i] = group.w[count - 1];  // not stored
    if (envelope) envelope_sums(p, freq, group);
    else if (baseband) baseband_sums(p, freq, group);
    else rf_sums(p, freq, group);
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
