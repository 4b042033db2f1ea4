// The reduction of the equation table, for the solver's files alone: its course written
// once over the forms of its row updates (`Forms`: PortableForms in elimination.cpp,
// Avx2Forms in elimination_x86.cpp), so that each form is compiled into its own copy.
//
// For each pivot k, every row below it, and the row of the node of solution above it, whose
// entry in column k is nonzero takes row += m * pivot row in the columns beyond k. Work whose
// result is known to change nothing may be done or left out as suits each form: a pivot-row
// entry that is exactly 0 adds m * 0, which leaves an entry as it is while m is finite
// (every entry starts from +0 or a sum, so none is -0). A non-finite multiplier makes m * 0
// NaN, so such a row takes the update in every column beyond k. So every form gives every
// entry it reads the same operations in the same order, and the same bits.
//
// Bit c of pattern[r] is set when entry (r, c) may be nonzero. Kept up to date by each
// update, it finds a pivot's rows and the pivot row's columns without reading the entries.
// Columns go in groups of four, group g holding columns 4g to 4g + 3 (one 256-bit vector).
#pragma once
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "circuit/network.h"

namespace zenta::solver {

using Bits = std::uint64_t;
static_assert(kMatrixColumns <= 64 && kMaxNodes + 1 <= 64);

// Columns k+1 and up.
constexpr Bits beyond(int k) { return ~((Bits{2} << k) - 1); }

// Groups lo..hi.
constexpr Bits group_span(int lo, int hi) { return ((Bits{2} << hi) - 1) & ~((Bits{1} << lo) - 1); }

// The pivot row as the updates see it: bit g of `groups` is set when columns 4g..4g+3 take
// the update. Group k / 4, when among them, holds columns at or before k, which keep their
// values; no group before it is among them.
struct PivotRow {
  const double* re;
  const double* im;
  int k;
  Bits groups;
};

struct Multiplier {
  double re;
  double im;
};

// A row to update, and its multiplier.
struct RowUpdate {
  double* re;
  double* im;
  Multiplier m;
};

// The rows that one pivot of the schedule updates, side by side (the vector forms' long
// lists): row[i] takes the multiplier (m_re[i], m_im[i]). Four lanes of padding, which the
// vector forms may write.
struct RowBatch {
  int n = 0;
  alignas(32) std::array<double, kMaxNodes + 4> m_re;
  alignas(32) std::array<double, kMaxNodes + 4> m_im;
  std::array<int, kMaxNodes + 4> row;
};

// From a row's real parts to its imaginary parts, in doubles: the vector forms address both
// from one register (one address computation a row and group instead of two, in the loop
// that does most of the work).
constexpr std::ptrdiff_t kImFromRe = (kMaxNodes + 1) * kMatrixColumns;
static_assert(offsetof(NodeMatrix, im) - offsetof(NodeMatrix, re) == sizeof(double) * kImFromRe);

// The vector forms read a pivot's list of rows up to three entries beyond its end: the
// lists of all pivots hold at most nn (nn + 1) / 2 entries.
static_assert(kMaxNodes * (kMaxNodes + 1) / 2 + 3 <= std::tuple_size_v<decltype(ReductionSchedule::row)>);

// The multiplier -q / pivot of the entry q = (q_re, q_im), with g + jh = 1 / conj(pivot)
// as the reduction works it out.
inline Multiplier multiplier(double q_re, double q_im, double g, double h) {
  return {-(q_re * g + q_im * h), q_re * h - q_im * g};
}

// q_re == 0 && q_im == 0, from the bits: one test rather than two compares and their
// unordered cases (NaN has nonzero bits; either zero's sign is shifted out).
inline bool both_zero(double q_re, double q_im) {
  return ((std::bit_cast<std::uint64_t>(q_re) | std::bit_cast<std::uint64_t>(q_im)) << 1) == 0;
}

// The schedule (elimination.cpp). trace_schedule: the patterns after pivots 1..last when
// every pivot is nonzero and every multiplier finite, from the patterns in `p` (rows
// 1..nn); with `out`, each pivot's rows and groups are recorded there.
void trace_schedule(Bits* p, int nn, int s, int last, ReductionSchedule* out);
void make_schedule(const NodeMatrix& y, int nn, int s, ReductionSchedule& sc);

// Whether the table's schedule was made from its pattern, for this node of solution.
inline bool schedule_fits(const NodeMatrix& y, int nn, int s) {
  const ReductionSchedule& sc = y.schedule;
  if (sc.node_count != nn || sc.node_of_solution != s) return false;
  Bits differ = 0;
  for (int r = 1; r <= nn; ++r) differ |= sc.start[r] ^ y.pattern[r];
  return differ == 0;
}

// ---------------------------------------------------------------------------------------
// The reduction that follows the entries

// What it keeps from pivot to pivot.
struct FollowedReduction {
  // Bit r of rows_of[c]: entry (r, c) may be nonzero, for rows 1..nn; kept with the pattern
  // until the dense part.
  std::array<Bits, 64> rows_of{};
  // From `dense` on, every row at or below the pivot may be nonzero in every column beyond
  // its own diagonal, and stays so (patterns only grow): each pivot row's live groups are
  // then all its groups beyond k, as for a non-finite multiplier, and the pattern needs no
  // more upkeep until the end.
  int dense = 0;
  std::array<RowUpdate, kMaxNodes> rows;

  void widen(Bits rows_to, Bits columns) {
    for (; columns != 0; columns &= columns - 1) rows_of[std::countr_zero(columns)] |= rows_to;
  }
};

// A pivot of the dense part: every row it updates takes every column beyond k. Only the
// row of the node of solution is reduced above the pivot: one voltage is wanted.
template <class Forms>
__attribute__((always_inline)) inline void dense_pivot(NodeMatrix& y, int nn, int s, int k, Multiplier gh,
                                                       const PivotRow& every, FollowedReduction& f) {
  int n = 0;
  for (int r = s < k ? s : k + 1; r <= nn; r = r == s && s < k ? k + 1 : r + 1) {
    const double q_re = y.re[r][k];
    const double q_im = y.im[r][k];
    if (q_re == 0.0 && q_im == 0.0) continue;
    f.rows[n++] = {y.re[r].data(), y.im[r].data(), multiplier(q_re, q_im, gh.re, gh.im)};
  }
  if (n > 0) Forms::update_rows(f.rows.data(), n, every);
}

// A pivot before the dense part: the rows found by the pattern, on the pivot row's live
// groups; a row whose multiplier is not finite takes every column beyond k.
template <class Forms>
__attribute__((always_inline)) inline void sparse_pivot(NodeMatrix& y, int nc, int s, int k, Multiplier gh,
                                                        const PivotRow& every, FollowedReduction& f) {
  std::array<Bits, kMaxNodes + 4>& pattern = y.pattern;
  const Bits in_table = (Bits{2} << nc) - 2;  // columns 1..nc
  const Bits pivot_columns = pattern[k] & in_table & beyond(k);
  // The live groups: from the pivot row's first to its last nonzero column beyond k.
  const int live_hi = (63 - std::countl_zero(pivot_columns | 1)) / 4;
  const PivotRow live{y.re[k].data(), y.im[k].data(), k, group_span(std::countr_zero(pivot_columns) / 4, live_hi)};
  const Bits every_columns = beyond(k) & ((Bits{1} << (4 * (nc / 4) + 4)) - 1);
  // What a finite multiplier can make nonzero: the pivot row's bits in the live groups
  // (padding lanes included, which a non-finite multiplier may have filled).
  const Bits live_columns = pattern[k] & beyond(k) & ((Bits{1} << (4 * live_hi + 4)) - 1);
  int n = 0;
  Bits batch = 0;
  for (Bits candidates = f.rows_of[k] & (beyond(k) | (s < k ? Bits{1} << s : 0)); candidates != 0;
       candidates &= candidates - 1) {
    const int r = std::countr_zero(candidates);
    const double q_re = y.re[r][k];
    const double q_im = y.im[r][k];
    if (q_re == 0.0 && q_im == 0.0) continue;
    const RowUpdate u{y.re[r].data(), y.im[r].data(), multiplier(q_re, q_im, gh.re, gh.im)};
    if (std::isfinite(u.m.re) && std::isfinite(u.m.im)) {
      if (pivot_columns == 0) continue;
      f.rows[n++] = u;
      pattern[r] |= live_columns;
      batch |= Bits{1} << r;
    } else {
      Forms::update_rows(&u, 1, every);
      pattern[r] |= every_columns;
      f.widen(Bits{1} << r, every_columns);
    }
  }
  if (n > 0) {
    Forms::update_rows(f.rows.data(), n, live);
    f.widen(batch, live_columns);
  }
}

// The reduction that follows the entries, from pivot k0 on. pattern[r] (rows 1..nn) must
// hold every entry that may be nonzero; it is kept so.
template <class Forms>
__attribute__((always_inline)) inline void eliminate(NodeMatrix& y, int nn, int s, int k0) {
  const int nc = nn + 1;
  const Bits in_table = (Bits{2} << nc) - 2;  // columns 1..nc
  std::array<Bits, kMaxNodes + 4>& pattern = y.pattern;
  FollowedReduction f;
  for (int r = 1; r <= nn; ++r)
    for (Bits bits = pattern[r]; bits != 0; bits &= bits - 1) f.rows_of[std::countr_zero(bits)] |= Bits{1} << r;
  f.dense = nn + 1;
  for (int k = k0; k <= nn; ++k) {
    const double p_re = y.re[k][k];
    const double p_im = y.im[k][k];
    if (f.dense > nn) {
      int r = k;
      while (r <= nn && (~pattern[r] & in_table & beyond(r)) == 0) ++r;
      if (r > nn) f.dense = k;
    }
    if (p_re == 0.0 && p_im == 0.0) continue;
    const double t = p_re * p_re + p_im * p_im;
    const Multiplier gh{p_re / t, p_im / t};
    // Every column beyond k, for a multiplier that is not finite; the lanes of its groups
    // beyond nc may take NaN too.
    const PivotRow every{y.re[k].data(), y.im[k].data(), k, group_span((k + 1) / 4, nc / 4)};
    if (f.dense <= k) dense_pivot<Forms>(y, nn, s, k, gh, every, f);
    else sparse_pivot<Forms>(y, nc, s, k, gh, every, f);
  }
  // The dense part's updates reach every lane of the groups beyond its first pivot.
  if (f.dense <= nn) {
    const Bits reached = ~((Bits{1} << (4 * ((f.dense + 1) / 4))) - 1) & ((Bits{1} << (4 * (nc / 4) + 4)) - 1);
    for (int r = f.dense; r <= nn; ++r) pattern[r] |= reached;
    pattern[s] |= reached;
  }
}

// ---------------------------------------------------------------------------------------
// The reduction by the schedule

// The next pivot, worked out as its row's update will leave it, so that the chain from pivot
// to pivot does not wait for the whole update and its store: with a finite multiplier, the
// update gives this entry these operations whether or not its group takes part (if not, the
// pivot row's entry is 0 and adds +-0).
struct CarriedPivot {
  int row = 0;  // the diagonal entry of this row is carried (0: none)
  double re = 0.0;
  double im = 0.0;

  void take(const NodeMatrix& y, int k, int r, Multiplier m) {
    const double a = y.re[k][r], b = y.im[k][r];
    row = r;
    re = y.re[r][r] + (m.re * a - m.im * b);
    im = y.im[r][r] + (m.re * b + m.im * a);
  }
};

// Pivot k's long list of rows, its multipliers four at a time. False when one of them is
// not finite (no row updated).
template <class Forms>
__attribute__((always_inline)) inline bool batched_pivot(NodeMatrix& y, const ReductionSchedule& sc, int k,
                                                         Multiplier gh, const PivotRow& pivot, RowBatch& b,
                                                         CarriedPivot& carried) {
  const int first = sc.first[k], last = sc.first[k + 1];
  if (!Forms::multipliers(y, sc.row.data() + first, last - first, k, gh.re, gh.im, b)) return false;
  // Row k + 1 comes first among the rows below the pivot, after the row of the node of
  // solution when that is above it.
  for (int i = 0; i < 2 && i < b.n; ++i)
    if (b.row[i] == k + 1) carried.take(y, k, b.row[i], {b.m_re[i], b.m_im[i]});
  if (b.n > 0 && sc.groups[k] != 0) Forms::update_batch(y, b, pivot);
  return true;
}

// Pivot k's list of rows one by one. False when a multiplier is not finite (no row updated).
template <class Forms>
__attribute__((always_inline)) inline bool listed_pivot(NodeMatrix& y, const ReductionSchedule& sc, int k,
                                                        Multiplier gh, const PivotRow& pivot, RowUpdate* rows,
                                                        CarriedPivot& carried) {
  int n = 0;
  // x - x is +0 for every finite x, NaN otherwise: the sum is +0 while every multiplier is finite.
  double finite_check = 0.0;
  for (int i = sc.first[k]; i < sc.first[k + 1]; ++i) {
    const int r = sc.row[i];
    const double q_re = y.re[r][k];
    const double q_im = y.im[r][k];
    if (both_zero(q_re, q_im)) continue;
    const Multiplier m = multiplier(q_re, q_im, gh.re, gh.im);
    finite_check += (m.re - m.re) + (m.im - m.im);
    rows[n++] = {y.re[r].data(), y.im[r].data(), m};
    if (r == k + 1) carried.take(y, k, r, m);
  }
  if (finite_check != 0.0) return false;
  if (n > 0 && sc.groups[k] != 0) Forms::update_rows(rows, n, pivot);
  return true;
}

// Pivot k of the schedule on one table. False where the table leaves the schedule: a pivot
// of 0 or a multiplier that is not finite (its rows not yet updated).
template <class Forms>
__attribute__((always_inline)) inline bool schedule_pivot(NodeMatrix& y, const ReductionSchedule& sc, int k,
                                                          RowUpdate* rows, RowBatch& batch, CarriedPivot& carried) {
  const double p_re = carried.row == k ? carried.re : y.re[k][k];
  const double p_im = carried.row == k ? carried.im : y.im[k][k];
  if (p_re == 0.0 && p_im == 0.0) return false;
  const double t = p_re * p_re + p_im * p_im;
  const Multiplier gh{p_re / t, p_im / t};
  const PivotRow pivot{y.re[k].data(), y.im[k].data(), k, sc.groups[k]};
  if constexpr (Forms::kBatches) {
    if (sc.first[k + 1] - sc.first[k] >= 4) return batched_pivot<Forms>(y, sc, k, gh, pivot, batch, carried);
  }
  return listed_pivot<Forms>(y, sc, k, gh, pivot, rows, carried);
}

// The reduction by the schedule, while every pivot that updates a row is nonzero and every
// multiplier finite, of N tables of one pattern in lockstep: their pivot chains are
// independent, so each one's wait overlaps the others' work. Each table takes the same
// operations as alone. stop[t] is the pivot where table t fails (its rows not yet updated),
// or nn + 1 when its reduction is done.
template <class Forms, int N>
__attribute__((always_inline)) inline void walk_schedule(NodeMatrix* const* ys, const ReductionSchedule& sc, int nn,
                                                         int* stop) {
  std::array<std::array<RowUpdate, kMaxNodes>, N> rows;
  std::array<RowBatch, N> batches;
  CarriedPivot carried[N];
  int going = N;
  for (int t = 0; t < N; ++t) stop[t] = nn + 1;
  for (int k = 1; k <= nn && going > 0; ++k) {
    if (sc.first[k] == sc.first[k + 1]) continue;
#pragma GCC unroll 4
    for (int t = 0; t < N; ++t) {
      if (stop[t] <= nn) continue;
      if (!schedule_pivot<Forms>(*ys[t], sc, k, rows[t].data(), batches[t], carried[t])) stop[t] = k, --going;
    }
  }
}

// After the walk: the pattern reached, or from a stop on the reduction that follows the
// entries.
template <class Forms>
__attribute__((always_inline)) inline void finish_reduction(NodeMatrix& y, const ReductionSchedule& sc, int nn, int s,
                                                            int k) {
  std::array<Bits, kMaxNodes + 4>& pattern = y.pattern;
  if (k > nn) {
    for (int r = 1; r <= nn; ++r) pattern[r] = sc.reached[r];
    return;
  }
  for (int r = 1; r <= nn; ++r) pattern[r] = sc.start[r];
  trace_schedule(pattern.data(), nn, s, k - 1, nullptr);
  eliminate<Forms>(y, nn, s, k);
}

template <class Forms>
__attribute__((always_inline)) inline void reduce(NodeMatrix& y, int nn, int s) {
  const int nc = nn + 1;
  std::array<Bits, kMaxNodes + 4>& pattern = y.pattern;
  // A table filled by hand is read once.
  if (!y.pattern_known) {
    pattern.fill(0);
    for (int r = 1; r <= nn; ++r) pattern[r] = Forms::nonzero_columns(y.re[r].data(), y.im[r].data(), nc);
  }
  if (!schedule_fits(y, nn, s)) make_schedule(y, nn, s, y.schedule);
  NodeMatrix* const one[1] = {&y};
  int k = 0;
  walk_schedule<Forms, 1>(one, y.schedule, nn, &k);
  finish_reduction<Forms>(y, y.schedule, nn, s, k);
}

// Two tables built by plan for the same run, by the schedule of the first.
template <class Forms>
__attribute__((always_inline)) inline void reduce_two(NodeMatrix& y0, NodeMatrix& y1, int nn, int s) {
  if (!schedule_fits(y0, nn, s)) make_schedule(y0, nn, s, y0.schedule);
  const ReductionSchedule& sc = y0.schedule;
  NodeMatrix* const both[2] = {&y0, &y1};
  int stop[2];
  walk_schedule<Forms, 2>(both, sc, nn, stop);
  finish_reduction<Forms>(y0, sc, nn, s, stop[0]);
  finish_reduction<Forms>(y1, sc, nn, s, stop[1]);
}

}  // namespace zenta::solver
