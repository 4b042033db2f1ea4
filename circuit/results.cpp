// Print and plot requests: the solution run over all points, and the frequency-domain
// tables of the response, the impedance and the spectrum.
#include <cmath>
#include <string>

#include "circuit/analysis.h"
#include "circuit/commands.h"
#include "circuit/floating_nodes.h"
#include "circuit/listing.h"
#include "circuit/network.h"
#include "circuit/program.h"
#include "circuit/time_response.h"
#include "lib/fixed_format.h"
#include "lib/pages.h"

namespace zenta {

namespace {

constexpr std::string_view kSpinner = "|/-\\";

}  // namespace

int points_of_kind(const Program& p) {
  return p.limits.result_kind <= 2 ? p.limits.point_count : p.waveform.coefficient_count;
}

void derive_columns(Program& p, DerivedColumns& d) {
  AnalysisLimits& lim = p.limits;
  const double degrees = p.config.constants[0];
  const double two_pi = p.config.constants[1];
  const double pi = 2.0 * p.config.constants[2];
  const int n = points_of_kind(p);
  start_points(lim);
  for (int k = 1; k <= n; ++k) {
    double previous = lim.current_freq;
    lim.inverse_freq = 0.0;
    advance_point(lim);
    double f = lim.current_freq;
    double m = p.results.result_mag[k];
    double phi = p.results.result_phase[k];
    d.frequency[k] = f;
    if (lim.result_kind == 2) {
      d.first[k] = m;
      d.second[k] = phi * degrees;
      // At 0 Hz the magnitude is stored signed and its phase is then +-pi: the sign is
      // already in the cosine, so the rectangular parts take the plain magnitude.
      d.third[k] = std::fabs(m) * std::cos(phi);
      d.fourth[k] = std::fabs(m) * std::sin(phi);
      continue;
    }
    double x = std::fabs(m / p.state.reference_voltage);
    if (x != 0.0) x = 20.0 * std::log10(x);
    d.first[k] = std::trunc(x * 100.0) / 100.0;
    d.second[k] = f == 0.0 ? 0.0 : phi * degrees;
    d.fourth[k] = m;
    if (k >= 2) {
      double step = std::fabs(phi - p.results.result_phase[k - 1]);
      if (step > pi) step = two_pi - step;
      d.third[k] = step / ((f - previous) * two_pi);
    }
  }
}

namespace {

void table_page_top(Program& p) {
  zt::skip_printer_lines(p.con, 2);
  static constexpr std::string_view kRule = "-----------  ";
  std::string heading;
  std::string rule = "  ";
  switch (p.limits.result_kind) {
    case 1:
      heading = "   Frequency      Output         db      Phase Angle  Group Delay";
      for (int i = 0; i < 5; ++i) rule += kRule;
      break;
    case 2:
      heading = "   Frequency    Magnitude   Phase Angle     Z Real    Z Imaginary";
      for (int i = 0; i < 5; ++i) rule += kRule;
      break;
    default:
      heading = "   Frequency      Output         db      Phase Angle";
      for (int i = 0; i < 4; ++i) rule += kRule;
      break;
  }
  zt::write_margin(p.con);
  zt::out_line(p.con, heading);
  zt::write_margin(p.con);
  zt::out_line(p.con, rule);
}

void table_row(Program& p, const DerivedColumns& d, int k) {
  const zt::PrefixTable& prefixes = p.config.prefixes;
  auto eng = [&](double v, int style) { return zt::format_eng_value(v, style, prefixes); };
  std::string row = eng(d.frequency[k], 6) + "Hz ";
  if (p.limits.result_kind == 2) {
    row += eng(d.first[k], 4) + "Ohm " + zt::format_f(d.second[k], 8, 2) + " Deg ";
    row += eng(d.third[k], 4) + "Ohm" + " " + eng(d.fourth[k], 4) + "Ohm";
  } else {
    row += eng(d.fourth[k], 5) + "V  " + zt::format_f(d.first[k], 8, 2) + " db" + zt::format_f(d.second[k], 10, 2) +
           " Deg";
    if (p.limits.result_kind == 1 && k >= 2) row += eng(d.third[k], 5) + "Sec";
    else row += "  ";
  }
  zt::write_margin(p.con);
  zt::out_line(p.con, row);
}

// Tables of kinds 1 to 3, paged on the current output unit.
void write_frequency_table(Program& p) {
  static DerivedColumns columns;
  derive_columns(p, columns);
  auto page_top = [](Program& prog, int page) {
    if (page == 1) {
      zt::skip_printer_lines(prog.con, prog.state.top_margin);
      write_results_header(prog);
    }
    table_page_top(prog);
  };
  auto row = [](Program& prog, int k) { table_row(prog, columns, k); };
  write_paged_listing(p, points_of_kind(p), 1, page_top, row);
  p.state.last_kind = p.limits.result_kind;
}

void blank_progress(Program& p) { zt::screen_line(p.con, "+          "); }

bool solve_equations(Program& p, const EquationPlan& plan, const PointContext& point, double& magnitude,
                     double& phase) {
  const ProgramState& st = p.state;
  return build_equations(plan, p.branches, point, p.matrix) &&
         solve_point(p.matrix, st.node_count, st.node_of_solution, point.freq, p.config.constants[2], magnitude,
                     phase);
}

// One point of a run. A waveform line of coefficient 0 drives nothing, so its exactly zero
// voltage is a result, not an unreachable node: when the same circuit solves with a unit
// drive there, the point's response is 0.
bool solve_at(Program& p, const EquationPlan& plan, const PointContext& point, double& magnitude, double& phase) {
  if (solve_equations(p, plan, point, magnitude, phase)) return true;
  if (point.result_kind < 3 || point.wave_a != 0.0 || point.wave_b != 0.0) return false;
  PointContext unit = point;
  unit.wave_a = 1.0;
  double unused_magnitude = 0.0, unused_phase = 0.0;
  if (!solve_equations(p, plan, unit, unused_magnitude, unused_phase)) return false;
  magnitude = 0.0;
  phase = 0.0;
  return true;
}

}  // namespace

void report_analysis_failure(Program& p) {
  blank_progress(p);
  zt::screen_text(p.con, "Error in Analysis...may be due to non-contiguous Nodes resulting from Open");
  zt::screen_text(p.con, " Branches interrupting contiguity...please check circuit");
}

bool solution_run(Program& p) {
  ProgramState& st = p.state;
  AnalysisLimits& lim = p.limits;
  const int kind = lim.result_kind;
  // Without a waveform a waveform kind has no points: say so before any run, whether or
  // not the circuit changed (an empty circuit keeps its own message below).
  if (kind >= 3 && lim.line_spacing == 0.0 && (st.circuit_changed == kUpToDate || st.node_count != 0)) {
    zt::screen_text(p.con, "No Waveform described...use WAV command to enter");
    return false;
  }
  if (st.circuit_changed == kUpToDate) {
    if (kind <= 2 && st.limits_changed == kUpToDate && st.last_kind == kind) return true;
    if (kind >= 3 && st.waveform_changed == kUpToDate && st.last_kind >= 3) return true;
  }
  if (st.node_count == 0) {
    zt::screen_text(p.con, "  No circuit described");
    return false;
  }
  zt::screen_text(p.con, " Working!");
  const int n = points_of_kind(p);
  start_points(lim);
  PointContext point;
  point.result_kind = kind;
  point.node_of_solution = st.node_of_solution;
  EquationPlan plan;  // what the points share, planned once for the run
  plan_equations(p.branches, st.node_count, plan);
  // A node of solution that nothing joins to node 0 has no voltage: the elimination would
  // give one from rounding residue. At 0 Hz more elements are open.
  const bool floats_above_zero = node_floats(p.branches, st.node_count, st.node_of_solution, false);
  const bool floats_at_zero = node_floats(p.branches, st.node_count, st.node_of_solution, true);
  for (int k = 1; k <= n; ++k) {
    zt::screen_line(p.con, std::string("+") + kSpinner[static_cast<std::size_t>(k % 4)]);
    lim.inverse_freq = 0.0;
    advance_point(lim);
    point.freq = lim.current_freq;
    point.inverse_freq = lim.inverse_freq;
    if (kind >= 3) {
      // Every signal source carries this coefficient of the waveform.
      point.wave_a = p.waveform.coef_a[k];
      point.wave_b = p.waveform.coef_b[k];
    }
    double magnitude = 0.0, phase = 0.0;
    const bool floats = point.freq == 0.0 ? floats_at_zero : floats_above_zero;
    if (floats || !solve_at(p, plan, point, magnitude, phase)) {
      report_analysis_failure(p);
      return false;
    }
    p.results.result_mag[k] = magnitude;
    p.results.result_phase[k] = phase;
  }
  st.limits_changed = st.circuit_changed = st.waveform_changed = kUpToDate;
  st.last_kind = kind;
  st.time_stale = kChanged;
  blank_progress(p);
  return true;
}

void results_request(Program& p, int output_form, int result_kind) {
  p.limits.output_form = output_form;
  p.limits.result_kind = result_kind;
  if (!solution_run(p)) return;
  if (result_kind >= 4) write_time_output(p);
  else if (output_form == 1) write_frequency_table(p);
  else write_frequency_plot(p);
}

}  // namespace zenta
