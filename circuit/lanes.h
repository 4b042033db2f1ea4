// A batch's work written once as plain loops over the lanes, for the solver's files alone:
// lanes.cpp compiles it for any processor, lanes_x86.cpp for AVX2. Every loop over the
// lanes gives lane l the operations that the portable path gives table l alone, in the
// same order and with no fused multiply-add, so every form gives every lane its bits.
// Where a lane alone would leave out work (a row whose entry in the pivot's column is 0,
// a lane that has left the schedule), that lane keeps its entries.
#pragma once
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "circuit/elimination.h"
#include "circuit/guarded_solve.h"
#include "circuit/network.h"
#include "circuit/network_parts.h"

namespace zenta::solver::lanes {

using Lane = std::array<double, kLanes>;
constexpr unsigned kAllLanes = (1u << kLanes) - 1;

// Four doubles that the compiler keeps in vector registers (two SSE2 or NEON registers, or
// one AVX2 register): array copies of them went through the stack, each store of a half
// read back as a whole, which stalled every entry.
typedef double LaneVector4 __attribute__((vector_size(32), aligned(32)));
static_assert(kLanes == 4 && sizeof(LaneVector4) == sizeof(Lane));
typedef long long LaneMask4 __attribute__((vector_size(32), aligned(32)));  // a comparison's lanes
constexpr long long kSignBit = static_cast<long long>(std::uint64_t{1} << 63);

// The lanes whose (re, im) is 0 + 0j, as both_zero tells for one.
__attribute__((always_inline)) inline unsigned zero_lanes(const Lane& re, const Lane& im) {
  unsigned lanes = 0;
  for (int l = 0; l < kLanes; ++l) lanes |= unsigned{both_zero(re[l], im[l])} << l;
  return lanes;
}

// ---------------------------------------------------------------------------------------
// The equations

// Clears what the last reduction filled beyond the pattern, then each entry's sum of its
// terms in table order from +0, into the table in reduction and the one kept for the
// check; the impedance injection last, as build_equations does.
__attribute__((always_inline)) inline void stamp(BatchWork& w, const Rows& stamped, int injected_row) {
  const EquationPlan& plan = *w.plan;
  const int nn = w.node_count;
  for (int r = 1; r <= nn; ++r) {
    if (!w.cleared) {
      for (LaneEntry& e : w.y[r]) e.re.fill(0.0), e.im.fill(0.0);
      continue;
    }
    for (Bits bits = w.filled[r] & ~stamped[r]; bits != 0; bits &= bits - 1) {
      LaneEntry& e = w.y[r][std::countr_zero(bits)];
      e.re.fill(0.0);
      e.im.fill(0.0);
    }
  }
  LaneEntry* const y = w.y[0].data();
  LaneEntry* const kept = w.kept[0].data();
  const Lane* const v = w.values.data();
  for (int b = 0; b < plan.block_count; ++b) {
    const int count = plan.blocks[b].count;
    const int* const term = plan.term.data() + plan.blocks[b].first;
    // The block's four sums side by side, each in its terms' order: four chains of
    // additions at once, where one sum after another waited on each addition.
    LaneVector4 sr[4] = {}, si[4] = {};
    for (int t = 0; t < count; ++t) {
#pragma GCC unroll 4
      for (int i = 0; i < 4; ++i) {
        LaneVector4 a, c;
        std::memcpy(&a, v[term[4 * t + i]].data(), sizeof a);
        std::memcpy(&c, v[term[4 * t + i] + 1].data(), sizeof c);
        sr[i] += a;
        si[i] += c;
      }
    }
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      const int place = plan.places[4 * b + i];
      std::memcpy(y[place].re.data(), &sr[i], sizeof sr[i]);
      std::memcpy(y[place].im.data(), &si[i], sizeof si[i]);
      std::memcpy(kept[place].re.data(), &sr[i], sizeof sr[i]);
      std::memcpy(kept[place].im.data(), &si[i], sizeof si[i]);
    }
  }
  for (int i = 0; i < plan.single_count; ++i) {
    const SingleStamp& e = plan.single[i];
    const Lane& a = v[e.term];
    const Lane& c = v[e.term + 1];
    Lane sr, si;
    for (int l = 0; l < kLanes; ++l) sr[l] = 0.0 + a[l], si[l] = 0.0 + c[l];
    y[e.place].re = kept[e.place].re = sr;
    y[e.place].im = kept[e.place].im = si;
  }
  if (injected_row > 0) {
    LaneEntry& e = w.y[injected_row][nn + 1];
    e.re.fill(1.0);
    w.kept[injected_row][nn + 1] = e;
  }
}

// ---------------------------------------------------------------------------------------
// The reduction by the schedule


// Columns lo..hi-1 of a row += m * the pivot row's, every lane. (No vector is passed or
// returned: that would depend on the instruction set's calling convention.)
__attribute__((always_inline)) inline void update_run(LaneEntry* row, const LaneEntry* pivot, int lo, int hi,
                                                      const Lane& m_re, const Lane& m_im) {
  LaneVector4 mr, mi;
  std::memcpy(&mr, m_re.data(), sizeof mr);
  std::memcpy(&mi, m_im.data(), sizeof mi);
  for (int c = lo; c < hi; ++c) {
    LaneVector4 a, b, yr, yi;
    std::memcpy(&a, pivot[c].re.data(), sizeof a);
    std::memcpy(&b, pivot[c].im.data(), sizeof b);
    std::memcpy(&yr, row[c].re.data(), sizeof yr);
    std::memcpy(&yi, row[c].im.data(), sizeof yi);
    yr = yr + (mr * a - mi * b);
    yi = yi + (mr * b + mi * a);
    std::memcpy(row[c].re.data(), &yr, sizeof yr);
    std::memcpy(row[c].im.data(), &yi, sizeof yi);
  }
}

// The same in the lanes of `lanes` only.
inline void update_entry_in(LaneEntry& e, const LaneEntry& pivot, const Lane& mr, const Lane& mi, unsigned lanes) {
  for (int l = 0; l < kLanes; ++l) {
    if (((lanes >> l) & 1) == 0) continue;
    const double a = pivot.re[l], b = pivot.im[l];
    e.re[l] = e.re[l] + (mr[l] * a - mi[l] * b);
    e.im[l] = e.im[l] + (mr[l] * b + mi[l] * a);
  }
}

// Row r += m * pivot row k in `columns`, in the lanes of `lanes`: runs of columns side by side.
__attribute__((always_inline)) inline void update_row(LaneMatrix& y, int r, int k, Bits columns, const Lane& mr,
                                                      const Lane& mi, unsigned lanes) {
  LaneEntry* const row = y[r].data();
  const LaneEntry* const pivot = y[k].data();
  while (columns != 0) {
    const int lo = std::countr_zero(columns);
    const int hi = lo + std::countr_one(columns >> lo);
    columns &= hi < 64 ? ~((Bits{1} << hi) - 1) : 0;
    if (lanes == kAllLanes) {
      update_run(row, pivot, lo, hi, mr, mi);
    } else {
      for (int c = lo; c < hi; ++c) update_entry_in(row[c], pivot[c], mr, mi, lanes);
    }
  }
}

// The schedule's reduction of every lane while it keeps to it: stop[l] is the pivot at
// which lane l would leave it alone (a pivot of 0, or a multiplier that is not finite; its
// rows not yet updated, and kept so from there), or nn + 1.
__attribute__((always_inline)) inline void reduce(BatchWork& w, int nn, int* stop) {
  const ReductionSchedule& sc = w.schedule;
  LaneMatrix& y = w.y;
  alignas(64) std::array<Lane, kMaxNodes> m_re, m_im;
  std::array<unsigned, kMaxNodes> take;
  unsigned going = kAllLanes;
  for (int l = 0; l < kLanes; ++l) stop[l] = nn + 1;
  for (int k = 1; k <= nn && going != 0; ++k) {
    const int first = sc.first[k], count = sc.first[k + 1] - first;
    if (count == 0) continue;
    const LaneEntry& p = y[k][k];
    Lane g, h;
    for (int l = 0; l < kLanes; ++l) {
      const double t = p.re[l] * p.re[l] + p.im[l] * p.im[l];
      g[l] = p.re[l] / t;
      h[l] = p.im[l] / t;
    }
    unsigned leaving = zero_lanes(p.re, p.im);
    for (int i = 0; i < count; ++i) {
      const LaneEntry& q = y[sc.row[first + i]][k];
      Lane mr, mi;
      for (int l = 0; l < kLanes; ++l) {
        mr[l] = -(q.re[l] * g[l] + q.im[l] * h[l]);
        mi[l] = q.re[l] * h[l] - q.im[l] * g[l];
      }
      unsigned finite_lanes = 0;
      for (int l = 0; l < kLanes; ++l) finite_lanes |= unsigned{std::isfinite(mr[l]) && std::isfinite(mi[l])} << l;
      take[i] = ~zero_lanes(q.re, q.im) & kAllLanes;
      leaving |= take[i] & ~finite_lanes;
      m_re[i] = mr;
      m_im[i] = mi;
    }
    leaving &= going;
    for (int l = 0; l < kLanes; ++l)
      if ((leaving >> l) & 1) stop[l] = k;
    going &= ~leaving;
    const Bits columns = w.columns[k];
    if (columns == 0 || going == 0) continue;
    for (int i = 0; i < count; ++i) {
      const unsigned lanes = take[i] & going;
      if (lanes != 0) update_row(y, sc.row[first + i], k, columns, m_re[i], m_im[i], lanes);
    }
  }
}

// The same reduction row by row: row r takes pivots 1..r-1 of its schedule in turn, and
// the row of the node of solution those beyond it once every row is done. Each entry takes
// the same updates in the same order as in reduce, so the same bits; but the row in
// reduction stays in the first-level cache and up to four pivots go into each of its loads
// and stores, where reduce streams every row below a pivot through the second-level cache
// for each pivot. It cannot follow a lane that leaves the schedule (whether one does at a
// pivot is known only when its last row is reached): false as soon as one would, y then
// part-reduced, for reduce to take over from the equations stamped again.

// Columns lo..hi-1 of a row += m_j * pivot row j's, for j = 0..n-1 in turn, every lane.
template <int n>
__attribute__((always_inline)) inline void update_run_by(LaneEntry* row, const LaneEntry* const* pivot, int lo,
                                                         int hi, const LaneVector4* m_re, const LaneVector4* m_im) {
  // Multipliers and rows in registers (the loops over j unrolled), not read again each entry.
  LaneVector4 mr[n], mi[n];
  const LaneEntry* p[n];
#pragma GCC unroll 4
  for (int j = 0; j < n; ++j) mr[j] = m_re[j], mi[j] = m_im[j], p[j] = pivot[j];
  for (int c = lo; c < hi; ++c) {
    LaneVector4 yr, yi;
    std::memcpy(&yr, row[c].re.data(), sizeof yr);
    std::memcpy(&yi, row[c].im.data(), sizeof yi);
#pragma GCC unroll 4
    for (int j = 0; j < n; ++j) {
      LaneVector4 a, b;
      std::memcpy(&a, p[j][c].re.data(), sizeof a);
      std::memcpy(&b, p[j][c].im.data(), sizeof b);
      yr = yr + (mr[j] * a - mi[j] * b);
      yi = yi + (mr[j] * b + mi[j] * a);
    }
    std::memcpy(row[c].re.data(), &yr, sizeof yr);
    std::memcpy(row[c].im.data(), &yi, sizeof yi);
  }
}

template <int n>
__attribute__((always_inline)) inline void update_runs_by(LaneEntry* row, const LaneEntry* const* pivot, Bits columns,
                                                          const LaneVector4* mr, const LaneVector4* mi) {
  while (columns != 0) {
    const int lo = std::countr_zero(columns);
    const int hi = lo + std::countr_one(columns >> lo);
    columns &= hi < 64 ? ~((Bits{1} << hi) - 1) : 0;
    update_run_by<n>(row, pivot, lo, hi, mr, mi);
  }
}

// The same in the lanes where `keep` is clear; the others keep their entries.
__attribute__((always_inline)) inline void update_runs_masked(LaneEntry* row, const LaneEntry* pivot, Bits columns,
                                                              const LaneVector4* m_re, const LaneVector4* m_im,
                                                              const LaneMask4* keep) {
  const LaneVector4 mr = *m_re, mi = *m_im;
  const LaneMask4 k = *keep;
  for (; columns != 0; columns &= columns - 1) {
    const int c = std::countr_zero(columns);
    LaneVector4 a, b, yr, yi;
    std::memcpy(&a, pivot[c].re.data(), sizeof a);
    std::memcpy(&b, pivot[c].im.data(), sizeof b);
    std::memcpy(&yr, row[c].re.data(), sizeof yr);
    std::memcpy(&yi, row[c].im.data(), sizeof yi);
    const LaneVector4 tr = yr + (mr * a - mi * b);
    const LaneVector4 ti = yi + (mr * b + mi * a);
    yr = k ? yr : tr;
    yi = k ? yi : ti;
    std::memcpy(row[c].re.data(), &yr, sizeof yr);
    std::memcpy(row[c].im.data(), &yi, sizeof yi);
  }
}

__attribute__((always_inline)) inline bool any_lane(const LaneMask4& m) { return (m[0] | m[1] | m[2] | m[3]) != 0; }

constexpr int kPivotsAtOnce = 4;

// Row r takes pivots[0..count) in turn; g, h: each pivot's 1 / p as in reduce. False where
// a lane would leave the schedule.
__attribute__((always_inline)) inline bool take_pivots(BatchWork& w, int r, const std::uint8_t* pivots, int count,
                                                       const Lane* g, const Lane* h) {
  LaneMatrix& y = w.y;
  LaneEntry* const row = y[r].data();
  for (int i = 0; i < count; i += kPivotsAtOnce) {
    const int n = count - i < kPivotsAtOnce ? count - i : kPivotsAtOnce;
    const int last = pivots[i + n - 1];
    const Bits wide = beyond(last);
    LaneVector4 vr[kPivotsAtOnce], vi[kPivotsAtOnce];
    LaneMask4 keep[kPivotsAtOnce];
    const LaneEntry* pivot_row[kPivotsAtOnce];
    LaneMask4 leaving{}, kept_any{};
    // The block's own columns (its pivots' multipliers wait on them) held in registers
    // while the pivots before each update them, the other columns up to the last pivot's
    // in the row: each multiplier needs its column updated by the pivots before it.
    LaneVector4 qr[kPivotsAtOnce] = {}, qi[kPivotsAtOnce] = {};
    Bits own = 0;
#pragma GCC unroll 4
    for (int j = 0; j < kPivotsAtOnce; ++j) {
      if (j >= n) break;
      const int k = pivots[i + j];
      own |= Bits{1} << k;
      pivot_row[j] = y[k].data();
      std::memcpy(&qr[j], row[k].re.data(), sizeof qr[j]);
      std::memcpy(&qi[j], row[k].im.data(), sizeof qi[j]);
    }
#pragma GCC unroll 4
    for (int j = 0; j < kPivotsAtOnce; ++j) {
      if (j >= n) break;
      const int k = pivots[i + j];
      // reduce's multiplier as vectors, each lane the scalar's operations. A lane's
      // multiplier is finite where m - m is 0; its entry is 0 + 0j where both parts equal
      // 0 (as both_zero: a NaN equals nothing), and that lane keeps its entries.
      LaneVector4 gk, hk;
      std::memcpy(&gk, g[k].data(), sizeof gk);
      std::memcpy(&hk, h[k].data(), sizeof hk);
      vr[j] = -(qr[j] * gk + qi[j] * hk);
      vi[j] = qr[j] * hk - qi[j] * gk;
      const LaneMask4 finite = (vr[j] - vr[j] == 0.0) & (vi[j] - vi[j] == 0.0);
      keep[j] = (qr[j] == 0.0) & (qi[j] == 0.0);
      leaving |= ~keep[j] & ~finite;
      kept_any |= keep[j];
#pragma GCC unroll 4
      for (int t = j + 1; t < kPivotsAtOnce; ++t) {
        if (t >= n) break;
        const int c = pivots[i + t];
        if (((w.columns[k] >> c) & 1) == 0) continue;
        LaneVector4 a, b;
        std::memcpy(&a, pivot_row[j][c].re.data(), sizeof a);
        std::memcpy(&b, pivot_row[j][c].im.data(), sizeof b);
        const LaneVector4 tr = qr[t] + (vr[j] * a - vi[j] * b);
        const LaneVector4 ti = qi[t] + (vr[j] * b + vi[j] * a);
        qr[t] = keep[j] ? qr[t] : tr;
        qi[t] = keep[j] ? qi[t] : ti;
      }
      const Bits narrow = w.columns[k] & ~wide & ~own;
      if (narrow != 0) update_runs_masked(row, pivot_row[j], narrow, &vr[j], &vi[j], &keep[j]);
    }
#pragma GCC unroll 4
    for (int j = 1; j < kPivotsAtOnce; ++j) {
      if (j >= n) break;
      std::memcpy(row[pivots[i + j]].re.data(), &qr[j], sizeof qr[j]);
      std::memcpy(row[pivots[i + j]].im.data(), &qi[j], sizeof qi[j]);
    }
    // (Work done after a multiplier that is not finite is undone by reduce from the start.)
    if (any_lane(leaving)) return false;
    if (any_lane(kept_any)) {
      for (int j = 0; j < n; ++j) {
        const Bits columns = w.columns[pivots[i + j]] & wide;
        if (columns != 0) update_runs_masked(row, pivot_row[j], columns, &vr[j], &vi[j], &keep[j]);
      }
      continue;
    }
    // Beyond it, every pivot into each load and store of an entry where all of them have
    // the column; one at a time in the columns where only some have it.
    Bits common = wide, any = 0;
    for (int j = 0; j < n; ++j) {
      const int k = pivots[i + j];
      common &= w.columns[k];
      any |= w.columns[k] & wide;
    }
    switch (n) {
      case 4: update_runs_by<4>(row, pivot_row, common, vr, vi); break;
      case 3: update_runs_by<3>(row, pivot_row, common, vr, vi); break;
      case 2: update_runs_by<2>(row, pivot_row, common, vr, vi); break;
      default: update_runs_by<1>(row, pivot_row, common, vr, vi); break;
    }
    if ((any & ~common) != 0)
      for (int j = 0; j < n; ++j)
        update_runs_by<1>(row, pivot_row + j, w.columns[pivots[i + j]] & wide & ~common, vr + j, vi + j);
  }
  return true;
}

__attribute__((always_inline)) inline bool reduce_by_rows(BatchWork& w, int nn) {
  const ReductionSchedule& sc = w.schedule;
  const int s = sc.node_of_solution;
  alignas(64) std::array<Lane, kMaxNodes + 1> g, h;
  int s_before = 0;  // the pivots of the node of solution's row before its own
  for (int r = 1; r <= nn; ++r) {
    const std::uint8_t* const pivots = w.by_row.data() + w.by_row_first[r];
    int count = w.by_row_first[r + 1] - w.by_row_first[r];
    if (r == s) {
      while (s_before < count && pivots[s_before] < s) ++s_before;
      count = s_before;
    }
    if (!take_pivots(w, r, pivots, count, g.data(), h.data())) return false;
    if (sc.first[r + 1] == sc.first[r]) continue;
    // Row r is pivot r now: reduce's 1 / p, and a pivot of 0 leaves the schedule.
    const LaneEntry& p = w.y[r][r];
    if (zero_lanes(p.re, p.im) != 0) return false;
    for (int l = 0; l < kLanes; ++l) {
      const double t = p.re[l] * p.re[l] + p.im[l] * p.im[l];
      g[r][l] = p.re[l] / t;
      h[r][l] = p.im[l] / t;
    }
  }
  if (s < 1 || s > nn) return true;
  const int first = w.by_row_first[s] + s_before;
  return take_pivots(w, s, w.by_row.data() + first, w.by_row_first[s + 1] - first, g.data(), h.data());
}

// ---------------------------------------------------------------------------------------
// The check's screen (guarded_solve.cpp: back_substitute, passes_screen)

// Of the lanes in `going` (reduced by the schedule alone), those whose result stands as it
// is: back-substitution meets a pivot of 0 or a value that is not finite (the check then
// keeps the result), or the residual and the pivots pass the screen. w.x holds every node
// voltage afterwards.
__attribute__((always_inline)) inline unsigned screen(BatchWork& w, int n, int s, unsigned going) {
  const int nc = n + 1;
  const LaneMatrix& y = w.y;
  const LaneMatrix& kept = w.kept;
  LaneVector& x = w.x;
  const Rows& reduced = w.schedule.reached;
  unsigned failed = zero_lanes(y[s][s].re, y[s][s].im);
  {
    const LaneEntry& d = y[s][s];
    const LaneEntry& b = y[s][nc];
    for (int l = 0; l < kLanes; ++l) {
      const double t = d.re[l] * d.re[l] + d.im[l] * d.im[l];
      x[s].re[l] = (b.re[l] * d.re[l] + b.im[l] * d.im[l]) / t;
      x[s].im[l] = (b.im[l] * d.re[l] - b.re[l] * d.im[l]) / t;
    }
  }
  for (int k = n; k >= 1; --k) {
    if (k == s) continue;
    const LaneEntry& d = y[k][k];
    failed |= zero_lanes(d.re, d.im);
    // The sums in vector registers: as arrays they went through the stack, a store and
    // its reload in every link of their chains.
    LaneVector4 sr, si;
    std::memcpy(&sr, y[k][nc].re.data(), sizeof sr);
    std::memcpy(&si, y[k][nc].im.data(), sizeof si);
    for (Bits bits = reduced[k] & ~((Bits{2} << k) - 1) & ((Bits{2} << n) - 1); bits != 0; bits &= bits - 1) {
      const int c = std::countr_zero(bits);
      LaneVector4 ar, ai, xr, xi;
      std::memcpy(&ar, y[k][c].re.data(), sizeof ar);
      std::memcpy(&ai, y[k][c].im.data(), sizeof ai);
      std::memcpy(&xr, x[c].re.data(), sizeof xr);
      std::memcpy(&xi, x[c].im.data(), sizeof xi);
      sr = sr - (ar * xr - ai * xi);
      si = si - (ar * xi + ai * xr);
    }
    Lane sum_re, sum_im;
    std::memcpy(sum_re.data(), &sr, sizeof sr);
    std::memcpy(sum_im.data(), &si, sizeof si);
    for (int l = 0; l < kLanes; ++l) {
      const double t = 1.0 / (d.re[l] * d.re[l] + d.im[l] * d.im[l]);
      x[k].re[l] = (sum_re[l] * d.re[l] + sum_im[l] * d.im[l]) * t;
      x[k].im[l] = (sum_im[l] * d.re[l] - sum_re[l] * d.im[l]) * t;
    }
  }
  for (int k = 1; k <= n; ++k)
    for (int l = 0; l < kLanes; ++l)
      failed |= unsigned{!(std::isfinite(x[k].re[l]) && std::isfinite(x[k].im[l]))} << l;
  unsigned passed = kAllLanes;
  const Bits all = ((Bits{2} << n) - 1) & ~Bits{1};
  for (int i = 1; i <= n; ++i) {
    const Bits pattern = w.pattern[i];
    Lane b_re{}, b_im{};
    if ((pattern >> nc) & 1) b_re = kept[i][nc].re, b_im = kept[i][nc].im;
    // In vector registers as above; |v| clears the sign bits, as std::fabs does.
    LaneVector4 rr, ri, sv = {}, rowv = {};
    std::memcpy(&rr, b_re.data(), sizeof rr);
    std::memcpy(&ri, b_im.data(), sizeof ri);
    const LaneMask4 magnitude = {~kSignBit, ~kSignBit, ~kSignBit, ~kSignBit};
    for (Bits bits = pattern & all; bits != 0; bits &= bits - 1) {
      const int c = std::countr_zero(bits);
      LaneVector4 ar, ai, xr, xi;
      std::memcpy(&ar, kept[i][c].re.data(), sizeof ar);
      std::memcpy(&ai, kept[i][c].im.data(), sizeof ai);
      std::memcpy(&xr, x[c].re.data(), sizeof xr);
      std::memcpy(&xi, x[c].im.data(), sizeof xi);
      rr = rr - (ar * xr - ai * xi);
      ri = ri - (ar * xi + ai * xr);
      const LaneVector4 size = (LaneVector4)((LaneMask4)ar & magnitude) + (LaneVector4)((LaneMask4)ai & magnitude);
      rowv = rowv + size;
      sv = sv + size * ((LaneVector4)((LaneMask4)xr & magnitude) + (LaneVector4)((LaneMask4)xi & magnitude));
    }
    Lane r_re, r_im, scale, row;
    std::memcpy(r_re.data(), &rr, sizeof rr);
    std::memcpy(r_im.data(), &ri, sizeof ri);
    std::memcpy(scale.data(), &sv, sizeof sv);
    std::memcpy(row.data(), &rowv, sizeof rowv);
    for (int l = 0; l < kLanes; ++l) scale[l] += std::fabs(b_re[l]) + std::fabs(b_im[l]);
    const LaneEntry& pivot = y[i][i];
    for (int l = 0; l < kLanes; ++l) {
      const bool residual = std::fabs(r_re[l]) + std::fabs(r_im[l]) <= kTrustedBackwardError * scale[l];
      const bool formed = std::fabs(pivot.re[l]) + std::fabs(pivot.im[l]) >= kPivotCancellation * row[l];
      if (!(residual && formed)) passed &= ~(1u << l);
    }
  }
  return going & (failed | passed);
}

}  // namespace zenta::solver::lanes
