// The character plots of the frequency response, the impedance
// and the spectrum, paged like the tables.
#include "circuit/result_plots.h"

#include <cmath>
#include <string>

#include "circuit/analysis.h"
#include "circuit/codes.h"
#include "circuit/derived_columns.h"
#include "circuit/listing.h"
#include "circuit/program.h"
#include "circuit/solution_run.h"
#include "lib/fixed_format.h"
#include "lib/plot_routines.h"

namespace zenta {

namespace {

// One plotted quantity: its column of values, unit, symbol and plot limits.
struct PlotQuantity {
  const std::array<double, kMaxPoints + 1>* values = nullptr;
  std::string unit;
  int symbol = 1;
  int first_point = 1;  // the group delay starts at point 2
  double lower = 0.0;
  double upper = 0.0;
};

// Everything one plot keeps between its dialogues and its pages.
struct FrequencyPlot {
  DerivedColumns columns;
  int kind = kResponse;
  int rect_form = 0;  // 1: an impedance plot of real and imaginary part
  PlotQuantity first;
  PlotQuantity second;
  PlotQuantity delay;  // kind 1 only
};

zt::PlotAxis axis_of(const Program& p, const PlotQuantity& q) {
  return {zt::PlotProgram::circuit, &p.config.prefixes, q.unit, q.lower, q.upper};
}

// The limits dialogue of one quantity, on its own limits.
int quantity_limits(Program& p, PlotQuantity& q, int quantity) {
  zt::PlotAxis axis = axis_of(p, q);
  const int status = zt::ask_plot_limits(p.con, p.buffers, axis, quantity);
  q.lower = axis.lower;
  q.upper = axis.upper;
  return status;
}

void find_extremes(PlotQuantity& q, int points, double smallest, double largest) {
  q.lower = smallest;
  q.upper = largest;
  for (int k = q.first_point; k <= points; ++k) {
    const double v = (*q.values)[static_cast<std::size_t>(k)];
    if (v < q.lower) q.lower = v;
    if (v > q.upper) q.upper = v;
  }
}

// The quantities of the kind, their extremes and the limits dialogues. Returns false when
// the input ended in a dialogue.
bool choose_limits(Program& p, FrequencyPlot& plot, int points) {
  const double big = p.config.constants[zcfg::kLargeValue];
  const DerivedColumns& d = plot.columns;
  const bool rect = plot.rect_form == 1;
  const auto* magnitude = plot.kind == kImpedance ? &d.impedance : &d.level_db;
  plot.first = PlotQuantity{rect ? &d.resistance : magnitude, plot.kind == kImpedance ? "Ohm" : "db", zt::kStar, 1, 0.0,
                            0.0};
  plot.second = PlotQuantity{rect ? &d.reactance : &d.phase_deg, rect ? "Ohm" : "Deg", zt::kColon, 1, 0.0, 0.0};
  plot.delay = PlotQuantity{&d.group_delay, "Sec", zt::kCaret, 2, 0.0, 0.0};
  if (plot.kind == kImpedance) find_extremes(plot.first, points, big, -big);
  else find_extremes(plot.first, points, 180.0, -180.0);
  find_extremes(plot.second, points, big, -big);
  find_extremes(plot.delay, points, big, -big);

  const int first_selector =
      plot.kind != kImpedance ? zt::kVoltageLimits : rect ? zt::kZRealLimits : zt::kZMagnitudeLimits;
  if (quantity_limits(p, plot.first, first_selector) != 0) return false;
  if (plot.kind == kImpedance) {
    if (quantity_limits(p, plot.second, rect ? zt::kZImaginaryLimits : zt::kZPhaseLimits) != 0) return false;
  } else {
    // The phase axis keeps the user's last answer from plot to plot.
    plot.second.lower = p.state.phase_plot_min;
    plot.second.upper = p.state.phase_plot_max;
    int status = quantity_limits(p, plot.second, zt::kPhaseLimits);
    p.state.phase_plot_min = plot.second.lower;
    p.state.phase_plot_max = plot.second.upper;
    if (status != 0) return false;
  }
  if (plot.kind == kResponse && quantity_limits(p, plot.delay, zt::kGroupDelayLimits) != 0) return false;
  return true;
}

void plot_page_top(Program& p, FrequencyPlot& plot, int page) {
  write_first_page_top(p, page);
  if (plot.kind != kResponse) zt::out_line(p.con, " ");
  const bool rect = plot.rect_form == 1;
  zt::write_plot_scale(p.con, axis_of(p, plot.first), rect ? zt::kZRealScale : zt::kMagnitudeScale);
  zt::write_plot_scale(p.con, axis_of(p, plot.second), rect ? zt::kZImaginaryScale : zt::kPhaseScale);
  if (plot.kind == kResponse) zt::write_plot_scale(p.con, axis_of(p, plot.delay), zt::kGroupDelayScale);
  zt::write_margin(p.con);
  zt::out_line(p.con, zt::blanks(14) + zt::pad_right(p.config.plot_frame, zt::kPlotColumns));
}

void place(std::string& line, const PlotQuantity& q, int k) {
  if (k < q.first_point) return;
  zt::place_plot_point(line, (*q.values)[static_cast<std::size_t>(k)], q.lower, q.upper, q.symbol);
}

void plot_row(Program& p, const FrequencyPlot& plot, int k) {
  std::string line = zt::pad_right(p.config.plot_background, zt::kPlotColumns);
  // Later symbols overwrite earlier ones: "*" stays visible over ":", ":" over "^".
  if (plot.rect_form == 1) {
    place(line, plot.second, k);
    place(line, plot.first, k);
  } else {
    if (plot.kind == kResponse) place(line, plot.delay, k);
    place(line, plot.second, k);
    place(line, plot.first, k);
  }
  zt::write_margin(p.con);
  zt::out_line(p.con, zt::format_eng_value(plot.columns.frequency[static_cast<std::size_t>(k)], 6, p.config.prefixes) +
                          "Hz " + line);
}

}  // namespace

void write_frequency_plot(Program& p) {
  FrequencyPlot plot;
  plot.kind = p.limits.result_kind;
  derive_columns(p, plot.columns);
  if (plot.kind == kImpedance) {
    zt::screen_open(p.con, "  Polar form rather than Rectangular? [Y/n] ");
    std::string answer;
    if (!zt::read_line(p.con, answer, 1)) return;
    plot.rect_form = answer[0] == 'n' || answer[0] == 'N' ? 1 : 0;
  }
  const int points = points_of_kind(p);
  if (!choose_limits(p, plot, points)) return;
  write_paged_listing(
      p, points, p.limits.output_form, [&plot](Program& program, int page) { plot_page_top(program, plot, page); },
      [&plot](Program& program, int k) { plot_row(program, plot, k); });
  p.state.last_kind = p.limits.result_kind;
}

}  // namespace zenta
