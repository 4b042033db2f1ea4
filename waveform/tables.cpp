// Spectrum, time and envelope tables and plots of the waveform program.
#include "waveform/tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "lib/console.h"
#include "lib/eng_number.h"
#include "lib/fast_trig.h"
#include "lib/fixed_format.h"
#include "lib/pages.h"
#include "lib/plot_routines.h"
#include "lib/progress.h"
#include "waveform/listing.h"
#include "waveform/program.h"
#include "waveform/rf_carrier.h"

namespace sigshape {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kSmallestLine = 1.0E-5;  // smaller magnitudes add nothing to a sample
constexpr std::string_view kPlotRow = "+         +         +         +         +         +         +";

// The spectrum as listed: one entry per coefficient.
struct SpectrumLists {
  std::array<double, kMaxCoefficients + 1> frequency{};  // hertz
  std::array<double, kMaxCoefficients + 1> level{};      // dB, truncated to hundredths
  std::array<double, kMaxCoefficients + 1> phase{};      // degrees
  double lowest = 180.0;    // level extremes, dB
  double highest = -180.0;
};

// Limits of one plotted quantity.
struct PlotRange {
  double lower = 0.0;
  double upper = 0.0;
};

std::string eng(double value, int style) { return zt::format_eng_value(value, style, zt::kStandardPrefixes); }

zt::PlotAxis axis_of(std::string_view unit, const PlotRange& range) {
  return {zt::PlotProgram::waveform, &zt::kStandardPrefixes, unit, range.lower, range.upper};
}

int ask_limits(Program& p, std::string_view unit, PlotRange& range, int quantity) {
  zt::PlotAxis axis = axis_of(unit, range);
  const int status = zt::ask_plot_limits(p.con, p.buffers, axis, quantity);
  range = {axis.lower, axis.upper};
  return status;
}

void write_scale(Program& p, std::string_view unit, const PlotRange& range, int scale) {
  zt::write_plot_scale(p.con, axis_of(unit, range), scale);
}

// The upper border: 13 blanks after the margin put it one column left of the rows and of
// the lower border that end_page writes; the program's plots have always looked so.
void write_border(Program& p) {
  zt::write_margin(p.con);
  zt::out_line(p.con, zt::blanks(13) + std::string(kPlotBorder));
}

void fill_spectrum(const WaveformRecord& w, SpectrumLists& s) {
  double cursor = w.low_frequency - w.line_spacing;
  for (int k = 1; k <= w.coefficient_count; ++k) {
    cursor += w.line_spacing;
    s.frequency[k] = cursor;
    s.level[k] = spectrum_level(w.magnitude[k]);
    s.phase[k] = w.phase[k] * kDegreesPerRadian;
    if (s.level[k] < s.lowest) s.lowest = s.level[k];
    if (s.level[k] > s.highest) s.highest = s.level[k];
  }
}

bool spectrum_listing(Program& p, int output_kind) {
  SpectrumLists lists;
  const WaveformRecord& w = p.wave;
  fill_spectrum(w, lists);
  PlotRange level{lists.lowest, lists.highest};
  const PlotRange phase{p.state.phase_plot_min, p.state.phase_plot_max};
  const bool plot = output_kind == kPlot;
  if (plot && ask_limits(p, "db ", level, 1) != 0) return false;

  write_first_page_top(p, 1);
  auto page_top = [plot, &level, &phase](Program& prog, int) {
    if (!plot) {
      zt::skip_printer_lines(prog.con, 3);
      zt::write_margin(prog.con);
      zt::out_line(prog.con, "  Frequency" + zt::blanks(10) + "db" + zt::blanks(6) + "Phase Angle");
      zt::write_margin(prog.con);
      zt::out_line(prog.con, " " + std::string(33, '-') + zt::blanks(3));
      return;
    }
    zt::out_line(prog.con, " ");
    write_scale(prog, "db ", level, 11);
    write_scale(prog, "Deg", phase, 12);
    zt::out_line(prog.con, " ");
    write_border(prog);
  };
  auto row = [plot, &level, &phase, &lists](Program& prog, int k) {
    std::string text = eng(lists.frequency[k], 6) + "Hz ";
    if (plot) {
      std::string line(kPlotRow);
      // The level is placed last, so that "*" shows where it meets ":".
      zt::place_plot_point(line, lists.phase[k], phase.lower, phase.upper, 2);
      zt::place_plot_point(line, lists.level[k], level.lower, level.upper, 1);
      text += line;
    } else {
      text += zt::format_f(lists.level[k], 9, 2) + " db" + zt::format_f(lists.phase[k], 10, 2) + " Deg";
    }
    zt::write_margin(prog.con);
    zt::out_line(prog.con, text);
  };
  write_paged_listing(p, w.coefficient_count, plot ? 2 : 1, page_top, row);
  return true;
}

bool time_listing(Program& p, int output_kind, int quantity) {
  WaveformRecord& w = p.wave;
  const TimeLimits& t = p.time_limits;
  if (w.line_spacing <= 0.0) {
    zt::screen_text(p.con, " No Waveform described");
    if (t.step <= 0.0) zt::screen_text(p.con, " No Time Limits entered");
    return true;
  }
  if (t.step <= 0.0) {
    zt::screen_text(p.con, " No Time Limits entered");
    return true;
  }
  if (!(w.samples_valid && p.state.last_quantity == quantity)) compute_samples(p, quantity);
  const int count = t.point_count;
  const Extremes e = find_extremes(p.time_lists, count);
  zt::clear_progress(p.con);

  const bool plot = output_kind == kPlot;
  PlotRange values{e.lowest, e.highest};
  if (plot) {
    zt::show_time_step(p.con, axis_of("Sec", {e.time_of_lowest, e.time_of_highest}));
    if (ask_limits(p, "Amp", values, 1) != 0) return false;
  }
  auto page_top = [plot, &values](Program& prog, int page) {
    zt::skip_printer_lines(prog.con, 3);
    if (!plot) {
      if (page == 1) write_results_header(prog);
      zt::write_margin(prog.con);
      zt::out_line(prog.con, "    Time       Amplitude");
      zt::write_margin(prog.con);
      zt::out_line(prog.con, "-------------  ---------");
      return;
    }
    write_first_page_top(prog, page);
    write_scale(prog, "Amp", values, 16);
    write_border(prog);
  };
  auto row = [plot, &values](Program& prog, int i) {
    const TimeLists& lists = prog.time_lists;
    std::string text = eng(lists.time[i], 6) + "Sec";
    if (plot) {
      std::string line(kPlotRow);
      zt::place_plot_point(line, lists.value[i], values.lower, values.upper, 1);
      text += line;
    } else {
      text += eng(lists.value[i], 5) + "Amp";
    }
    zt::write_margin(prog.con);
    zt::out_line(prog.con, text);
  };
  write_paged_listing(p, count, plot ? 2 : 1, page_top, row);
  p.state.last_quantity = quantity;
  return true;
}

}  // namespace

double sample_waveform(const WaveformRecord& w, double start_frequency) {
  double value = 0.0;
  sample_waveform_at(w, start_frequency, &w.time_cursor, 1, &value);
  return value;
}

void sample_waveform_at(const WaveformRecord& w, double start_frequency, const double* times, int count,
                        double* values) {
  double start = 0.0;
  int first = 1;
  if (w.carrier == 0.0) {
    start = w.magnitude[1];  // the mean value; harmonics from coefficient 2
    first = 2;
  }
  // Coefficient k sits at start frequency + (k - first + 1) line spacings, the frequency
  // times t summed line by line as always.
  const zt::ChainedTerms terms{w.phase.data() + first, w.magnitude.data() + first,
                               std::max(w.coefficient_count - first + 1, 0), start, start_frequency,
                               w.line_spacing, w.two_pi, kSmallestLine};
  zt::chained_cos_sums(times, count, terms, values);
}

// The time lists of `quantity`, with the spinner in column 1 of the screen: the times
// first, then the sums at all of them together.
void compute_samples(Program& p, int quantity) {
  WaveformRecord& w = p.wave;
  const TimeLimits& t = p.time_limits;
  zt::start_progress(p.con);
  if (quantity == kEnvelope) prepare_envelope(w);
  const double start_frequency = w.carrier == 0.0 ? 0.0 : w.low_frequency - w.line_spacing;
  w.time_cursor = t.minimum - t.step;
  for (int i = 1; i <= t.point_count; ++i) {
    zt::show_progress(p.con, i);
    w.time_cursor += t.step;
    p.time_lists.time[i] = w.time_cursor;
  }
  const double* times = p.time_lists.time.data() + 1;
  double* values = p.time_lists.value.data() + 1;
  if (quantity == kEnvelope && w.carrier != 0.0) sample_envelope_at(w, times, t.point_count, values);
  else sample_waveform_at(w, start_frequency, times, t.point_count, values);
  w.samples_valid = true;
}

double spectrum_level(double magnitude) {
  // Truncated toward zero, not rounded; a zero line is shown as 0 dB, not minus infinity.
  return magnitude == 0.0 ? 0.0 : std::trunc(100.0 * 20.0 * std::log10(magnitude)) / 100.0;
}

Extremes find_extremes(const TimeLists& lists, int count) {
  Extremes e;
  for (int i = 1; i <= count; ++i) {
    const double v = lists.value[i];
    // The first of equal maxima and the last of equal minima are the ones shown.
    if (v > e.highest) {
      e.highest = v;
      e.time_of_highest = lists.time[i];
    }
    if (v <= e.lowest) {
      e.lowest = v;
      e.time_of_lowest = lists.time[i];
    }
  }
  return e;
}

bool print_or_plot(Program& p, int output_kind, int quantity) {
  if (quantity == kSpectrum) return spectrum_listing(p, output_kind);
  return time_listing(p, output_kind, quantity);
}

}  // namespace sigshape
