// The solution run over all points of a request.
#include "circuit/solution_run.h"

#include "circuit/analysis.h"
#include "circuit/codes.h"
#include "circuit/floating_nodes.h"
#include "circuit/network.h"
#include "circuit/program.h"
#include "lib/fixed_format.h"
#include "lib/progress.h"

namespace zenta {

namespace {

// Points whose digits no solve could vouch for, in the run under way.
struct RunChecks {
  int inaccurate = 0;
};

bool solve_equations(Program& p, const EquationPlan& plan, const PointContext& point, double& magnitude,
                     double& phase, RunChecks& checks) {
  const ProgramState& st = p.state;
  const double half_pi = p.config.constants[zcfg::kHalfPi];
  if (!build_equations(plan, p.branches, point, p.matrix)) return false;
  keep_equations(p.matrix, st.node_count, p.guard.kept[0]);
  if (!solve_point(p.matrix, st.node_count, st.node_of_solution, point.freq, half_pi, magnitude, phase)) return false;
  if (check_point(p.guard.kept[0], p.matrix, st.node_count, st.node_of_solution, point.freq, half_pi, p.guard,
                  magnitude, phase) == SolveCheck::inaccurate)
    ++checks.inaccurate;
  return true;
}

// One point of a run. A waveform line of coefficient 0 drives nothing, so its exactly zero
// voltage is a result, not an unreachable node: when the same circuit solves with a unit
// drive there, the point's response is 0.
bool solve_at(Program& p, const EquationPlan& plan, const PointContext& point, double& magnitude, double& phase,
              RunChecks& checks) {
  if (solve_equations(p, plan, point, magnitude, phase, checks)) return true;
  if (!is_waveform_kind(point.result_kind) || point.wave_a != 0.0 || point.wave_b != 0.0) return false;
  PointContext unit = point;
  unit.wave_a = 1.0;
  double unused_magnitude = 0.0, unused_phase = 0.0;
  RunChecks unused_checks;
  if (!solve_equations(p, plan, unit, unused_magnitude, unused_phase, unused_checks)) return false;
  magnitude = 0.0;
  phase = 0.0;
  return true;
}

}  // namespace

int points_of_kind(const Program& p) {
  return is_sweep_kind(p.limits.result_kind) ? p.limits.point_count : p.waveform.coefficient_count;
}

void report_analysis_failure(Program& p) {
  zt::clear_progress(p.con);
  zt::screen_text(p.con, "Error in Analysis...may be due to non-contiguous Nodes resulting from Open");
  zt::screen_text(p.con, " Branches interrupting contiguity...please check circuit");
}

bool solution_run(Program& p) {
  ProgramState& st = p.state;
  AnalysisLimits& lim = p.limits;
  const int kind = lim.result_kind;
  // Without a waveform a waveform kind has no points: say so before any run, whether or
  // not the circuit changed (an empty circuit keeps its own message below).
  if (is_waveform_kind(kind) && lim.line_spacing == 0.0 && (st.circuit_changed == kUpToDate || st.node_count != 0)) {
    zt::screen_text(p.con, "No Waveform described...use WAV command to enter");
    return false;
  }
  if (st.circuit_changed == kUpToDate) {
    if (is_sweep_kind(kind) && st.limits_changed == kUpToDate && st.last_kind == kind) return true;
    if (is_waveform_kind(kind) && st.waveform_changed == kUpToDate && is_waveform_kind(st.last_kind)) return true;
  }
  if (st.node_count == 0) {
    zt::screen_text(p.con, "  No circuit described");
    return false;
  }
  zt::start_progress(p.con);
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
  // Points two at a time: their reductions run side by side, each one's chain of pivots
  // overlapping the other's. Each point is still shown, kept or reported in turn, with the
  // arithmetic it has alone; one that the pair does not solve is solved alone, as it would
  // be, and a point solved ahead of one that fails is dropped. The later point of a pair
  // goes to the program's table, which ends a run holding the last point, as before.
  NodeMatrix ahead;
  RunChecks checks;
  const double half_pi = p.config.constants[zcfg::kHalfPi];
  for (int k = 1; k <= n; k += 2) {
    const int count = k < n ? 2 : 1;
    PointContext at[2] = {point, point};
    AnalysisLimits after[2];
    bool floats[2] = {false, false};
    for (int i = 0; i < count; ++i) {
      lim.inverse_freq = 0.0;
      advance_point(lim);
      at[i].freq = lim.current_freq;
      at[i].inverse_freq = lim.inverse_freq;
      if (is_waveform_kind(kind)) {
        // Every signal source carries this coefficient of the waveform.
        at[i].wave_a = p.waveform.coef_a[k + i];
        at[i].wave_b = p.waveform.coef_b[k + i];
      }
      after[i] = lim;
      floats[i] = at[i].freq == 0.0 ? floats_at_zero : floats_above_zero;
    }
    PointSolution solved[2];
    if (count == 2 && !floats[0] && !floats[1] && build_equations(plan, p.branches, at[0], ahead) &&
        build_equations(plan, p.branches, at[1], p.matrix)) {
      const double freq[2] = {at[0].freq, at[1].freq};
      keep_equations(ahead, st.node_count, p.guard.kept[0]);
      keep_equations(p.matrix, st.node_count, p.guard.kept[1]);
      solve_two_points(ahead, p.matrix, st.node_count, st.node_of_solution, freq, half_pi, solved);
      for (int i = 0; i < 2; ++i) {
        if (solved[i].ok && check_point(p.guard.kept[i], i == 0 ? ahead : p.matrix, st.node_count,
                                        st.node_of_solution, freq[i], half_pi, p.guard, solved[i].magnitude,
                                        solved[i].phase) == SolveCheck::inaccurate)
          ++checks.inaccurate;
      }
    }
    for (int i = 0; i < count; ++i) {
      zt::show_progress(p.con, k + i);
      double magnitude = solved[i].magnitude, phase = solved[i].phase;
      if (!solved[i].ok && (floats[i] || !solve_at(p, plan, at[i], magnitude, phase, checks))) {
        lim = after[i];
        report_analysis_failure(p);
        return false;
      }
      p.results.result_mag[k + i] = magnitude;
      p.results.result_phase[k + i] = phase;
    }
  }
  st.limits_changed = st.circuit_changed = st.waveform_changed = kUpToDate;
  st.last_kind = kind;
  st.inaccurate_points = checks.inaccurate;
  st.time_stale = kChanged;
  zt::clear_progress(p.con);
  if (checks.inaccurate > 0)
    zt::screen_line(p.con, "0 " + p.config.caution_word + " Ill-conditioned equations...digits lost at" +
                               zt::format_i(checks.inaccurate, 4) + " of" + zt::format_i(n, 4) + " points");
  return true;
}

}  // namespace zenta
