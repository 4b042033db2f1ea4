// Tables of one circuit solved side by side: loading a batch, its values, its course of
// reduction, and the lanes that leave it or fail the check's screen, each taken alone.
// The lane loops are in lanes.h; their AVX2 form in lanes_x86.cpp.
#include "circuit/lanes.h"

#include <bit>
#include <cstdint>

#include "circuit/branch_types.h"
#include "circuit/codes.h"
#include "circuit/guarded_solve.h"
#include "circuit/network_parts.h"

namespace zenta {

namespace solver {

void stamp_lanes_portable(BatchWork& w, const Rows& stamped, int injected_row) {
  lanes::stamp(w, stamped, injected_row);
}
void reduce_lanes_portable(BatchWork& w, int nn, int* stop) { lanes::reduce(w, nn, stop); }
bool reduce_rows_portable(BatchWork& w, int nn) { return lanes::reduce_by_rows(w, nn); }
unsigned screen_lanes_portable(BatchWork& w, int nn, int s, unsigned going) {
  return lanes::screen(w, nn, s, going);
}

}  // namespace solver

namespace {

using solver::Bits;

void stamp_lanes(BatchWork& w, const solver::Rows& stamped, int injected_row) {
#if ZT_X86_64
  if (solver::vector_forms()) return solver::stamp_lanes_avx2(w, stamped, injected_row);
#endif
  solver::stamp_lanes_portable(w, stamped, injected_row);
}

void reduce_lanes(BatchWork& w, int nn, int* stop) {
#if ZT_X86_64
  if (solver::vector_forms()) return solver::reduce_lanes_avx2(w, nn, stop);
#endif
  solver::reduce_lanes_portable(w, nn, stop);
}

bool reduce_rows(BatchWork& w, int nn) {
#if ZT_X86_64
  if (solver::vector_forms()) return solver::reduce_rows_avx2(w, nn);
#endif
  return solver::reduce_rows_portable(w, nn);
}

unsigned screen_lanes(BatchWork& w, int nn, int s, unsigned going) {
#if ZT_X86_64
  if (solver::vector_forms()) return solver::screen_lanes_avx2(w, nn, s, going);
#endif
  return solver::screen_lanes_portable(w, nn, s, going);
}

// Lane l of `from` as a table of its own, rows 1..nn, with `pattern`.
void take_lane(const LaneMatrix& from, int l, int nn, const solver::Rows& pattern, NodeMatrix& to) {
  for (int r = 1; r <= nn; ++r) {
    for (int c = 0; c < kMatrixColumns; ++c) {
      to.re[r][c] = from[r][c].re[l];
      to.im[r][c] = from[r][c].im[l];
    }
  }
  to.pattern.fill(0);
  for (int r = 1; r <= nn; ++r) to.pattern[r] = pattern[r];
  to.pattern_known = true;
  to.schedule.node_count = 0;
}

// The schedule of this point's pattern, and each pivot's columns as the trace reaches them.
void fit_schedule(BatchWork& w, int nn, int s) {
  ReductionSchedule& sc = w.schedule;
  bool fits = sc.node_count == nn && sc.node_of_solution == s;
  for (int r = 1; r <= nn && fits; ++r) fits = sc.start[r] == w.pattern[r];
  if (fits) return;
  sc.node_count = nn;
  sc.node_of_solution = s;
  sc.start.fill(0);
  for (int r = 1; r <= nn; ++r) sc.start[r] = w.pattern[r];
  sc.reached = sc.start;
  solver::trace_schedule(sc.reached.data(), nn, s, nn, &sc);
  std::array<Bits, kMaxNodes + 1> p = sc.start;
  for (int k = 1; k <= nn; ++k) {
    w.columns[k] = p[k] & solver::beyond(k);
    for (int i = sc.first[k]; i < sc.first[k + 1]; ++i) p[sc.row[i]] |= w.columns[k];
  }
  // The pivots of each row, in increasing order.
  w.by_row_first.fill(0);
  for (int i = sc.first[1]; i < sc.first[nn + 1]; ++i) ++w.by_row_first[sc.row[i] + 1];
  for (int r = 1; r <= nn + 1; ++r) w.by_row_first[r] = static_cast<std::uint16_t>(w.by_row_first[r] + w.by_row_first[r - 1]);
  std::array<std::uint16_t, kMaxNodes + 1> next{};
  for (int r = 1; r <= nn; ++r) next[r] = w.by_row_first[r];
  for (int k = 1; k <= nn; ++k)
    for (int i = sc.first[k]; i < sc.first[k + 1]; ++i) w.by_row[next[sc.row[i]]++] = static_cast<std::uint8_t>(k);
}

// The values of every lane; a lane without finite values takes a good lane's, so that it
// stays on the course. The lanes whose own values are good.
unsigned value_lanes(BatchWork& w, const PointContext& point) {
  const EquationPlan& plan = *w.plan;
  const int doubles = 4 * (plan.rule_start[kRuleCount] + 1);
  unsigned good = 0;
  int donor = -1;
  alignas(32) std::array<solver::SignedValues, kLanes> value;
  for (int l = 0; l < w.count; ++l) {
    if (!solver::value_point_with(plan, w.coef[l].data(), *w.tables[l], point, value[l])) continue;
    good |= 1u << l;
    if (donor < 0) donor = l;
  }
  if (donor < 0) return 0;
  // Lanes beyond the tables repeat lane 0.
  const double* from[kLanes];
  for (int l = 0; l < kLanes; ++l) {
    const int t = l < w.count ? l : 0;
    from[l] = value[((good >> t) & 1) != 0 ? t : donor].data();
  }
  // Each value's four lanes written together, a pass over the values rather than one per lane.
  for (int i = 0; i < doubles; ++i)
    for (int l = 0; l < kLanes; ++l) w.values[i][l] = from[l][i];
  return good;
}

}  // namespace

bool load_batch(const EquationPlan& plan, const BranchTable* const* tables, int count, BatchWork& w) {
  if (!plan.ok || count < 1 || count > kLanes) return false;
  w.count = count;
  w.node_count = plan.node_count;
  w.plan = &plan;
  const int slots = plan.rule_start[kRuleCount];
  for (int l = 0; l < kLanes; ++l) {
    const BranchTable* t = tables[l < count ? l : 0];
    w.tables[l] = t;
    for (int p = 0; p < slots; ++p) {
      w.coef[l][2 * p] = t->coef[plan.by_rule[p]].coef1;
      w.coef[l][2 * p + 1] = t->coef[plan.by_rule[p]].coef2;
    }
  }
  w.cleared = false;
  w.schedule.node_count = 0;
  return true;
}

void solve_batch(BatchWork& w, const PointContext& point, double half_pi, GuardScratch* guard, LaneSolution* out) {
  for (int l = 0; l < w.count; ++l) out[l] = {};
  if (w.count < 1 || w.plan == nullptr) return;
  const EquationPlan& plan = *w.plan;
  const int nn = w.node_count, nc = nn + 1;
  const int s = point.node_of_solution;
  // No equations, or no voltage to take: as build_equations and solve_point fail.
  if (s < 1 || s > nn) return;
  const unsigned good = value_lanes(w, point);
  if (good == 0) return;
  const bool impedance_run = point.result_kind == kImpedance;
  w.pattern = plan.row_pattern;
  if (impedance_run) w.pattern[s] |= Bits{1} << nc;
  fit_schedule(w, nn, s);
  stamp_lanes(w, plan.row_pattern, impedance_run ? s : 0);
  int stop[kLanes];
  if (reduce_rows(w, nn)) {
    for (int l = 0; l < kLanes; ++l) stop[l] = nn + 1;
  } else {
    // A lane leaves the schedule: the equations again, reduced pivot by pivot, which
    // follows each lane to where it leaves. (Row by row touched only entries the schedule
    // reaches.)
    w.filled = w.schedule.reached;
    w.cleared = true;
    stamp_lanes(w, plan.row_pattern, impedance_run ? s : 0);
    reduce_lanes(w, nn, stop);
  }
  // A lane that left the course keeps its entries from there, within what it reached.
  w.filled = w.schedule.reached;
  w.cleared = true;
  unsigned going = 0;
  for (int l = 0; l < w.count; ++l) {
    if (((good >> l) & 1) == 0) continue;
    LaneSolution& o = out[l];
    if (stop[l] <= nn) {
      // Alone from its stop on, then checked alone.
      take_lane(w.y, l, nn, w.schedule.start, w.alone);
      solver::finish_alone(w.alone, w.schedule, nn, s, stop[l]);
      o.ok = solver::voltage_from(w.alone.re[s][s], w.alone.im[s][s], w.alone.re[s][nc], w.alone.im[s][nc],
                                  point.freq, half_pi, o.magnitude, o.phase);
      if (o.ok && guard != nullptr) {
        take_lane(w.kept, l, nn, w.pattern, guard->kept[0]);
        o.check = check_point(guard->kept[0], w.alone, nn, s, point.freq, half_pi, *guard, o.magnitude, o.phase);
      }
      continue;
    }
    const LaneEntry& d = w.y[s][s];
    const LaneEntry& b = w.y[s][nc];
    o.ok = solver::voltage_from(d.re[l], d.im[l], b.re[l], b.im[l], point.freq, half_pi, o.magnitude, o.phase);
    if (o.ok) going |= 1u << l;
  }
  if (guard == nullptr || going == 0) return;
  const unsigned stand = screen_lanes(w, nn, s, going);
  for (int l = 0; l < w.count; ++l) {
    if (((going & ~stand) >> l) & 1) {
      LaneSolution& o = out[l];
      take_lane(w.y, l, nn, w.schedule.reached, w.alone);
      take_lane(w.kept, l, nn, w.pattern, guard->kept[0]);
      o.check = check_point(guard->kept[0], w.alone, nn, s, point.freq, half_pi, *guard, o.magnitude, o.phase);
    }
  }
}

}  // namespace zenta
