// The check after a point's elimination: residual in twice the working precision,
// refinement with the same elimination, and a solve with row exchanges as the last resort.
#include "circuit/guarded_solve.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "circuit/elimination.h"
#include "lib/complex_quotient.h"

namespace zenta {

namespace {

// Refinement has converged when a correction moves the solution by less than this part of
// it; a solve that does not get there cannot vouch for the digits (the group delay takes
// differences of phases, so the tables need far more than the six they print).
constexpr double kConverged = 0x1p-44;
constexpr int kMaxRefinements = 8;

// --- twice the working precision, without fused multiply-add ---------------------------

// A sum hi + lo with lo the rounding errors of hi, gathered by two_sum (Knuth) and by
// two_product on Dekker's splits (each half fits 26 bits, so the partial products are
// exact); two at a time, the real and the imaginary part of a residual side by side in
// GCC's generic vectors (two lanes of SSE2 or NEON, or two scalars), each lane with the
// operations of the scalar sum. A number is split once for all its products: split(-a) is
// -split(a), exactly.
using Pair = double __attribute__((vector_size(16)));

struct Sum2Pair {
  Pair hi{};
  Pair lo{};
};

// a = hi + lo.
inline void split(Pair a, Pair& hi, Pair& lo) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const Pair t = kSplitter * a;
  hi = t - (t - a);
  lo = a - hi;
}

// acc += x, its rounding error to lo (two_sum).
inline void add(Sum2Pair& acc, Pair x) {
  const Pair s = acc.hi + x;
  const Pair bb = s - acc.hi;
  const Pair e = (acc.hi - (s - bb)) + (x - bb);
  acc.hi = s;
  acc.lo += e;
}

// acc += a b, with a = ah + al and b = bh + bl their splits.
inline void add_product(Sum2Pair& acc, Pair a, Pair ah, Pair al, Pair b, Pair bh, Pair bl) {
  const Pair p = a * b;
  const Pair e = al * bl - (((p - ah * bh) - al * bh) - ah * bl);
  add(acc, p);
  acc.lo += e;
}

inline double size(Complex z) { return std::fabs(z.real()) + std::fabs(z.imag()); }

// Columns of row r that can be nonzero, 1..n.
inline std::uint64_t columns_of(const NodeMatrix& y, int r, int n) {
  const std::uint64_t all = ((std::uint64_t{2} << n) - 1) & ~std::uint64_t{1};
  return y.pattern_known ? (y.pattern[static_cast<std::size_t>(r)] & all) : all;
}

// Entry (r, c) of a kept table: outside a known pattern nothing was copied, and it is 0.
inline Complex entry(const NodeMatrix& y, int r, int c) {
  if (y.pattern_known && ((y.pattern[static_cast<std::size_t>(r)] >> c) & 1) == 0) return {};
  return {y.re[r][c], y.im[r][c]};
}

// The quotient as the circuit program forms a node voltage.
inline Complex quotient(Complex b, Complex d) {
  const double t = d.real() * d.real() + d.imag() * d.imag();
  return {(b.real() * d.real() + b.imag() * d.imag()) / t, (b.imag() * d.real() - b.real() * d.imag()) / t};
}

inline bool finite(Complex z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

// Every unknown from a table reduced for node s: row s holds its diagonal alone, every other
// row k its entries from column k on. False at a zero pivot (one the reduction skipped).
bool back_substitute(const NodeMatrix& y, int n, int s, NodeVector& x) {
  const int nc = n + 1;
  const Complex ds{y.re[s][s], y.im[s][s]};
  if (ds == Complex{}) return false;
  x[static_cast<std::size_t>(s)] = quotient({y.re[s][nc], y.im[s][nc]}, ds);
  for (int k = n; k >= 1; --k) {
    if (k == s) continue;
    const Complex d{y.re[k][k], y.im[k][k]};
    if (d == Complex{}) return false;
    double sum_re = y.re[k][nc], sum_im = y.im[k][nc];
    // Fill reaches only columns the reduction's pattern holds; the rest are +0.
    std::uint64_t bits = y.pattern[static_cast<std::size_t>(k)] & ~((std::uint64_t{2} << k) - 1) &
                         ((std::uint64_t{2} << n) - 1);
    for (; bits != 0; bits &= bits - 1) {
      const int c = std::countr_zero(bits);
      const Complex xc = x[static_cast<std::size_t>(c)];
      sum_re -= y.re[k][c] * xc.real() - y.im[k][c] * xc.imag();
      sum_im -= y.re[k][c] * xc.imag() + y.im[k][c] * xc.real();
    }
    // The reciprocal does not wait for the sums: the chain from row to row holds products only.
    const double t = 1.0 / (d.real() * d.real() + d.imag() * d.imag());
    x[static_cast<std::size_t>(k)] = {(sum_re * d.real() + sum_im * d.imag()) * t,
                                      (sum_im * d.real() - sum_re * d.imag()) * t};
  }
  for (int k = 1; k <= n; ++k)
    if (!finite(x[static_cast<std::size_t>(k)])) return false;
  return true;
}

// The cheap test of every point, in plain double: the componentwise backward error of x,
// and the smallest pivot of the reduction against its row's entries as built (a pivot far
// below them was formed by cancellation, and carries that much less of its digits). The
// residual's own rounding, some n 2^-53 of |A| |x| + |b|, is far below the threshold it is
// held to, so this test needs no more precision than the solve.
bool passes_screen(const NodeMatrix& kept, const NodeMatrix& reduced, int n, const NodeVector& x) {
  const int nc = n + 1;
  for (int i = 1; i <= n; ++i) {
    const Complex b = entry(kept, i, nc);
    double r_re = b.real(), r_im = b.imag();
    double scale = 0.0, row = 0.0;
    for (std::uint64_t bits = columns_of(kept, i, n); bits != 0; bits &= bits - 1) {
      const int c = std::countr_zero(bits);
      const double ar = kept.re[i][c], ai = kept.im[i][c];
      const double xr = x[static_cast<std::size_t>(c)].real(), xi = x[static_cast<std::size_t>(c)].imag();
      r_re -= ar * xr - ai * xi;
      r_im -= ar * xi + ai * xr;
      const double a = std::fabs(ar) + std::fabs(ai);
      row += a;
      scale += a * (std::fabs(xr) + std::fabs(xi));
    }
    scale += std::fabs(b.real()) + std::fabs(b.imag());
    if (!(std::fabs(r_re) + std::fabs(r_im) <= kTrustedBackwardError * scale)) return false;
    const double pivot = std::fabs(reduced.re[i][i]) + std::fabs(reduced.im[i][i]);
    if (!(pivot >= kPivotCancellation * row)) return false;
  }
  return true;
}

// How far d moves x: at node s, or (s = 0) over all nodes.
double relative_change(const NodeVector& x, const NodeVector& d, int n, int s) {
  if (s != 0) {
    const double at = size(x[static_cast<std::size_t>(s)]);
    return at == 0.0 ? std::numeric_limits<double>::infinity() : size(d[static_cast<std::size_t>(s)]) / at;
  }
  double dx = 0.0, xx = 0.0;
  for (int k = 1; k <= n; ++k) {
    dx = std::fmax(dx, size(d[static_cast<std::size_t>(k)]));
    xx = std::fmax(xx, size(x[static_cast<std::size_t>(k)]));
  }
  return xx == 0.0 ? std::numeric_limits<double>::infinity() : dx / xx;
}

// The correction of the residual by the circuit program's own elimination.
bool correct_by_elimination(const NodeMatrix& eq, int n, int s, GuardScratch& g, const NodeVector& r, NodeVector& d) {
  NodeMatrix& w = g.work;
  const int nc = n + 1;
  for (int i = 1; i <= n; ++i) {
    w.re[i].fill(0.0);
    w.im[i].fill(0.0);
    for (std::uint64_t bits = columns_of(eq, i, n); bits != 0; bits &= bits - 1) {
      const int c = std::countr_zero(bits);
      w.re[i][c] = eq.re[i][c];
      w.im[i][c] = eq.im[i][c];
    }
    w.re[i][nc] = r[static_cast<std::size_t>(i)].real();
    w.im[i][nc] = r[static_cast<std::size_t>(i)].imag();
  }
  w.pattern_known = false;  // the residual fills the last column where the currents did not
  double unused_magnitude = 0.0, unused_phase = 0.0;
  // The reduction runs whatever V turns out to be; only the full vector is wanted here.
  (void)solve_point(w, n, s, 1.0, 0.0, unused_magnitude, unused_phase);
  return back_substitute(w, n, s, d);
}

// The correction of the residual by a kept reduction for node s: the operations that
// reducing the table again with r as its currents would give that column (pivot by pivot,
// the row of node s when above the pivot, then each row below it, where its entry in the
// pivot's column is nonzero), then the back substitution. The entries left of each row's
// diagonal, and those of row s, are the ones the reduction found there at each pivot; with
// no -0 among the currents, a row update that the reduction leaves out adds only m * 0.
bool correct_by_kept(NodeMatrix& y, int n, int s, const NodeVector& r, NodeVector& d) {
  const int nc = n + 1;
  for (int i = 1; i <= n; ++i) {
    y.re[i][nc] = r[static_cast<std::size_t>(i)].real();
    y.im[i][nc] = r[static_cast<std::size_t>(i)].imag();
    y.pattern[static_cast<std::size_t>(i)] |= std::uint64_t{1} << nc;  // so that the next build clears it
  }
  for (int k = 1; k <= n; ++k) {
    const double p_re = y.re[k][k], p_im = y.im[k][k];
    if (p_re == 0.0 && p_im == 0.0) return false;
    const double t = p_re * p_re + p_im * p_im;
    const double g = p_re / t, h = p_im / t;
    const double b_re = y.re[k][nc], b_im = y.im[k][nc];
    for (int i = s < k ? s : k + 1; i <= n; i = i == s && s < k ? k + 1 : i + 1) {
      const double q_re = y.re[i][k], q_im = y.im[i][k];
      if (solver::both_zero(q_re, q_im)) continue;
      const solver::Multiplier m = solver::multiplier(q_re, q_im, g, h);
      y.re[i][nc] = y.re[i][nc] + (m.re * b_re - m.im * b_im);
      y.im[i][nc] = y.im[i][nc] + (m.re * b_im + m.im * b_re);
    }
  }
  return back_substitute(y, n, s, d);
}

// The multipliers of a kept reduction for node n, as correct_by_kept forms them, pivot by
// pivot. False at a zero pivot.
bool factor_multipliers(KeptReduction& kept, int n) {
  const NodeMatrix& y = kept.table;
  for (int k = 1; k <= n; ++k) {
    const double p_re = y.re[k][k], p_im = y.im[k][k];
    if (p_re == 0.0 && p_im == 0.0) return false;
    const double t = p_re * p_re + p_im * p_im;
    const double g = p_re / t, h = p_im / t;
    KeptReduction::PivotColumn& m_re = kept.m_re[static_cast<std::size_t>(k)];
    KeptReduction::PivotColumn& m_im = kept.m_im[static_cast<std::size_t>(k)];
    // The substitutions read the pairs from row k + 1's on.
    const int j0 = (k + 1) / 2, j1 = n / 2;
    if (!std::isfinite(g) || !std::isfinite(h)) {
      // 0 * g is not 0: the entries the reduction found 0 must stay out.
      for (int j = j0; j <= j1; ++j) m_re[static_cast<std::size_t>(j)] = m_im[static_cast<std::size_t>(j)] = Pair{};
      for (int i = k + 1; i <= n; ++i) {
        const double q_re = y.re[i][k], q_im = y.im[i][k];
        if (solver::both_zero(q_re, q_im)) continue;
        const solver::Multiplier m = solver::multiplier(q_re, q_im, g, h);
        m_re[static_cast<std::size_t>(i / 2)][i % 2] = m.re;
        m_im[static_cast<std::size_t>(i / 2)][i % 2] = m.im;
      }
      continue;
    }
    // With g and h finite an entry of 0 gives a multiplier of +-0, which adds +-0: two rows at
    // a time without a test, the rows at or above the pivot and beyond the last set to 0.
    const Pair gv{g, g}, hv{h, h};
    for (int j = j0; j <= j1; ++j) {
      const int i = 2 * j;
      // Row i + 1 of the last pair may lie beyond the table: row 0 stands in, its lane set to 0 below.
      const int next = i + 1 <= n ? i + 1 : 0;
      const Pair q_re{y.re[i][k], y.re[next][k]};
      const Pair q_im{y.im[i][k], y.im[next][k]};
      m_re[static_cast<std::size_t>(j)] = -(q_re * gv + q_im * hv);
      m_im[static_cast<std::size_t>(j)] = q_re * hv - q_im * gv;
    }
    if (k % 2 == 0) m_re[static_cast<std::size_t>(j0)][0] = m_im[static_cast<std::size_t>(j0)][0] = 0.0;  // row k
    if (n % 2 == 0) m_re[static_cast<std::size_t>(j1)][1] = m_im[static_cast<std::size_t>(j1)][1] = 0.0;  // row n + 1
  }
  kept.factored = true;
  return true;
}

// correct_by_kept for node n by the multipliers, two rows in the lanes of one vector, each
// lane the scalar's operations: the same bits. A row whose entry the reduction found 0 has
// multiplier 0 and adds m * b = +-0, which leaves its current as it is (none is -0); rows at
// or above the pivot in its first pair take the same.
bool correct_by_multipliers(KeptReduction& kept, int n, const NodeVector& r, NodeVector& d) {
  NodeMatrix& y = kept.table;
  const int nc = n + 1;
  std::array<Pair, kMaxNodes / 2 + 1> z_re{}, z_im{};
  for (int i = 1; i <= n; ++i) {
    z_re[static_cast<std::size_t>(i / 2)][i % 2] = r[static_cast<std::size_t>(i)].real();
    z_im[static_cast<std::size_t>(i / 2)][i % 2] = r[static_cast<std::size_t>(i)].imag();
  }
  for (int k = 1; k < n; ++k) {
    const double b_re = z_re[static_cast<std::size_t>(k / 2)][k % 2], b_im = z_im[static_cast<std::size_t>(k / 2)][k % 2];
    const Pair br{b_re, b_re}, bi{b_im, b_im};
    const KeptReduction::PivotColumn& m_re = kept.m_re[static_cast<std::size_t>(k)];
    const KeptReduction::PivotColumn& m_im = kept.m_im[static_cast<std::size_t>(k)];
    for (int j = (k + 1) / 2; j <= n / 2; ++j) {
      const std::size_t u = static_cast<std::size_t>(j);
      z_re[u] = z_re[u] + (m_re[u] * br - m_im[u] * bi);
      z_im[u] = z_im[u] + (m_re[u] * bi + m_im[u] * br);
    }
  }
  for (int i = 1; i <= n; ++i) {
    y.re[i][nc] = z_re[static_cast<std::size_t>(i / 2)][i % 2];
    y.im[i][nc] = z_im[static_cast<std::size_t>(i / 2)][i % 2];
    y.pattern[static_cast<std::size_t>(i)] |= std::uint64_t{1} << nc;  // so that the next build clears it
  }
  return back_substitute(y, n, n, d);
}

// A correction by the circuit program's elimination: by the point's reduction where it is
// kept (`reduced`, for node s, or node n where s is 0), else by a reduction of its own.
bool correct(const NodeMatrix& eq, int n, int s, GuardScratch& g, NodeMatrix* reduced, const NodeVector& r,
             NodeVector& d) {
  if (reduced != nullptr) return correct_by_kept(*reduced, n, s == 0 ? n : s, r, d);
  return correct_by_elimination(eq, n, s == 0 ? n : s, g, r, d);
}

// Rows 1..n of a reduced table, for corrections that overwrite its last column.
void copy_reduction(const NodeMatrix& from, int n, NodeMatrix& to) {
  for (int i = 1; i <= n; ++i) {
    to.re[i] = from.re[i];
    to.im[i] = from.im[i];
    to.pattern[static_cast<std::size_t>(i)] = from.pattern[static_cast<std::size_t>(i)];
  }
  to.pattern_known = from.pattern_known;
}

bool factor_with_exchanges(const NodeMatrix& eq, int n, PivotedFactors& f) {
  for (int i = 1; i <= n; ++i) {
    f.row[static_cast<std::size_t>(i)] = i;
    for (int c = 1; c <= n; ++c) f.lu[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)] = entry(eq, i, c);
  }
  auto& a = f.lu;
  for (int k = 1; k <= n; ++k) {
    int best = k;
    for (int i = k + 1; i <= n; ++i)
      if (size(a[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)]) >
          size(a[static_cast<std::size_t>(best)][static_cast<std::size_t>(k)]))
        best = i;
    if (a[static_cast<std::size_t>(best)][static_cast<std::size_t>(k)] == Complex{}) return false;
    std::swap(a[static_cast<std::size_t>(k)], a[static_cast<std::size_t>(best)]);
    std::swap(f.row[static_cast<std::size_t>(k)], f.row[static_cast<std::size_t>(best)]);
    const Complex pivot = a[static_cast<std::size_t>(k)][static_cast<std::size_t>(k)];
    for (int i = k + 1; i <= n; ++i) {
      Complex& l = a[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
      if (l == Complex{}) continue;
      l = zt::quotient(l, pivot);
      for (int c = k + 1; c <= n; ++c)
        a[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)] -= l * a[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)];
    }
  }
  return true;
}

bool solve_with_factors(const PivotedFactors& f, int n, const NodeVector& b, NodeVector& x) {
  const auto& a = f.lu;
  for (int k = 1; k <= n; ++k) {
    Complex sum = b[static_cast<std::size_t>(f.row[static_cast<std::size_t>(k)])];
    for (int c = 1; c < k; ++c) sum -= a[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)] * x[static_cast<std::size_t>(c)];
    x[static_cast<std::size_t>(k)] = sum;
  }
  for (int k = n; k >= 1; --k) {
    Complex sum = x[static_cast<std::size_t>(k)];
    for (int c = k + 1; c <= n; ++c) sum -= a[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)] * x[static_cast<std::size_t>(c)];
    x[static_cast<std::size_t>(k)] = zt::quotient(sum, a[static_cast<std::size_t>(k)][static_cast<std::size_t>(k)]);
  }
  for (int k = 1; k <= n; ++k)
    if (!finite(x[static_cast<std::size_t>(k)])) return false;
  return true;
}

// What the test of whether x stands left of its first correction in g.r and g.d: the
// residual of x and the correction it asks for, the same that refinement would start from.
enum class FirstCorrection : unsigned char { none, made, failed };

// Refines x by corrections from `solve` (r -> d) until they stop mattering; returns the
// relative size of the last one applied (infinite when none could be made). A correction
// larger than the one before is not applied: the refinement diverges. `first`: whether
// g.r and g.d already hold the first step's residual and correction.
template <class Solve>
double refine(const NodeMatrix& eq, int n, int s, GuardScratch& g, NodeVector& x, Solve solve,
              FirstCorrection first = FirstCorrection::none) {
  double last = std::numeric_limits<double>::infinity();
  for (int step = 0; step < kMaxRefinements; ++step) {
    if (step > 0 || first == FirstCorrection::none) {
      backward_error(eq, n, x, &g.r);
      if (!solve(g.r, g.d)) break;
    } else if (first == FirstCorrection::failed) {
      break;
    }
    const double change = relative_change(x, g.d, n, s);
    if (!(change < last) && step > 0) break;
    for (int k = 1; k <= n; ++k) x[static_cast<std::size_t>(k)] += g.d[static_cast<std::size_t>(k)];
    last = change;
    if (change <= kConverged) break;
  }
  return last;
}

// x holds the elimination's solution (`have` false: none). Refines it, or solves again
// with row exchanges and refines that; x ends as the better of the two. `solved` false: no
// solution at all.
SolveCheck make_good(const NodeMatrix& eq, int n, int s, GuardScratch& g, NodeVector& x, bool have, bool& solved,
                     FirstCorrection first = FirstCorrection::none, NodeMatrix* kept = nullptr) {
  double change = std::numeric_limits<double>::infinity();
  solved = have;
  if (have) {
    change = refine(
        eq, n, s, g, x, [&](const NodeVector& r, NodeVector& d) { return correct(eq, n, s, g, kept, r, d); }, first);
    if (change <= kConverged) return SolveCheck::refined;
  }
  SolveCheck check = SolveCheck::inaccurate;
  NodeVector b{}, exchanged{};
  for (int i = 1; i <= n; ++i) b[static_cast<std::size_t>(i)] = entry(eq, i, n + 1);
  if (factor_with_exchanges(eq, n, g.factors) && solve_with_factors(g.factors, n, b, exchanged)) {
    const double exchanged_change = refine(eq, n, s, g, exchanged, [&](const NodeVector& r, NodeVector& d) {
      return solve_with_factors(g.factors, n, r, d);
    });
    if (!solved || exchanged_change < change) {
      x = exchanged;
      solved = true;
      check = exchanged_change <= kConverged ? SolveCheck::pivoted : SolveCheck::inaccurate;
    }
  }
  return check;
}

// Whether the correction that x's residual asks for is too small to matter (a pivot formed
// by cancellation that cost nothing). `first`: what it left in g.r and g.d for refinement.
bool correction_negligible(const NodeMatrix& eq, int n, int s, GuardScratch& g, const NodeVector& x,
                           FirstCorrection& first, NodeMatrix* kept) {
  backward_error(eq, n, x, &g.r);
  first = correct(eq, n, s, g, kept, g.r, g.d) ? FirstCorrection::made : FirstCorrection::failed;
  return first == FirstCorrection::made && relative_change(x, g.d, n, s) <= kConverged;
}

// Whether the elimination's x needs no more: its residual shows nothing lost, or the
// correction that the residual asks for is too small to matter.
bool stands(const NodeMatrix& eq, const NodeMatrix& reduced, int n, int s, GuardScratch& g, const NodeVector& x,
            FirstCorrection& first, NodeMatrix* kept = nullptr) {
  first = FirstCorrection::none;
  return passes_screen(eq, reduced, n, x) || correction_negligible(eq, n, s, g, x, first, kept);
}

// The check of x, the kept reduction's solution of eq, as solve_all_checked checks its own.
bool check_kept(const NodeMatrix& eq, int n, GuardScratch& g, KeptReduction& kept, NodeVector& x, SolveCheck& check) {
  // The diagonal is all the screen reads of the reduction, and the corrections leave it.
  FirstCorrection first = FirstCorrection::none;
  if (stands(eq, kept.table, n, 0, g, x, first, &kept.table)) {
    check = SolveCheck::kept;
    return true;
  }
  bool solved = false;
  check = make_good(eq, n, 0, g, x, true, solved, first, &kept.table);
  return solved;
}

// --- two right-hand sides side by side --------------------------------------------------

// correct_by_multipliers' forward substitution of two right-hand sides into z, without the
// back substitution.
using PairColumn = std::array<Pair, kMaxNodes / 2 + 1>;

void forward_two(const KeptReduction& kept, int n, const NodeVector& b0, const NodeVector& b1, PairColumn* z_re,
                 PairColumn* z_im) {
  for (int t = 0; t < 2; ++t) {
    z_re[t].fill(Pair{});
    z_im[t].fill(Pair{});
  }
  for (int i = 1; i <= n; ++i) {
    const std::size_t u = static_cast<std::size_t>(i / 2);
    z_re[0][u][i % 2] = b0[static_cast<std::size_t>(i)].real(), z_im[0][u][i % 2] = b0[static_cast<std::size_t>(i)].imag();
    z_re[1][u][i % 2] = b1[static_cast<std::size_t>(i)].real(), z_im[1][u][i % 2] = b1[static_cast<std::size_t>(i)].imag();
  }
  for (int k = 1; k < n; ++k) {
    const std::size_t at = static_cast<std::size_t>(k / 2);
    const Pair br0{z_re[0][at][k % 2], z_re[0][at][k % 2]}, bi0{z_im[0][at][k % 2], z_im[0][at][k % 2]};
    const Pair br1{z_re[1][at][k % 2], z_re[1][at][k % 2]}, bi1{z_im[1][at][k % 2], z_im[1][at][k % 2]};
    const KeptReduction::PivotColumn& m_re = kept.m_re[static_cast<std::size_t>(k)];
    const KeptReduction::PivotColumn& m_im = kept.m_im[static_cast<std::size_t>(k)];
    for (int j = (k + 1) / 2; j <= n / 2; ++j) {
      const std::size_t u = static_cast<std::size_t>(j);
      z_re[0][u] = z_re[0][u] + (m_re[u] * br0 - m_im[u] * bi0);
      z_im[0][u] = z_im[0][u] + (m_re[u] * bi0 + m_im[u] * br0);
      z_re[1][u] = z_re[1][u] + (m_re[u] * br1 - m_im[u] * bi1);
      z_im[1][u] = z_im[1][u] + (m_re[u] * bi1 + m_im[u] * br1);
    }
  }
}

// back_substitute for node n of two right-hand sides (the reduced currents in z), in
// lockstep: each its operations alone.
void back_substitute_two(const NodeMatrix& y, int n, const PairColumn* z_re, const PairColumn* z_im,
                         const std::array<NodeVector*, 2>& x, std::array<bool, 2>& ok) {
  ok = {false, false};
  auto current = [&](int t, int k) {
    return Complex{z_re[t][static_cast<std::size_t>(k / 2)][k % 2], z_im[t][static_cast<std::size_t>(k / 2)][k % 2]};
  };
  const Complex ds{y.re[n][n], y.im[n][n]};
  if (ds == Complex{}) return;
  NodeVector& x0 = *x[0];
  NodeVector& x1 = *x[1];
  x0[static_cast<std::size_t>(n)] = quotient(current(0, n), ds);
  x1[static_cast<std::size_t>(n)] = quotient(current(1, n), ds);
  for (int k = n - 1; k >= 1; --k) {
    const Complex d{y.re[k][k], y.im[k][k]};
    if (d == Complex{}) return;
    const Complex b0 = current(0, k), b1 = current(1, k);
    double re0 = b0.real(), im0 = b0.imag(), re1 = b1.real(), im1 = b1.imag();
    std::uint64_t bits = y.pattern[static_cast<std::size_t>(k)] & ~((std::uint64_t{2} << k) - 1) &
                         ((std::uint64_t{2} << n) - 1);
    for (; bits != 0; bits &= bits - 1) {
      const int c = std::countr_zero(bits);
      const double ar = y.re[k][c], ai = y.im[k][c];
      const Complex u = x0[static_cast<std::size_t>(c)], v = x1[static_cast<std::size_t>(c)];
      re0 -= ar * u.real() - ai * u.imag();
      im0 -= ar * u.imag() + ai * u.real();
      re1 -= ar * v.real() - ai * v.imag();
      im1 -= ar * v.imag() + ai * v.real();
    }
    const double t = 1.0 / (d.real() * d.real() + d.imag() * d.imag());
    x0[static_cast<std::size_t>(k)] = {(re0 * d.real() + im0 * d.imag()) * t, (im0 * d.real() - re0 * d.imag()) * t};
    x1[static_cast<std::size_t>(k)] = {(re1 * d.real() + im1 * d.imag()) * t, (im1 * d.real() - re1 * d.imag()) * t};
  }
  bool f0 = true, f1 = true;
  for (int k = 1; k <= n; ++k) {
    f0 = f0 && finite(x0[static_cast<std::size_t>(k)]);
    f1 = f1 && finite(x1[static_cast<std::size_t>(k)]);
  }
  ok = {f0, f1};
}

// passes_screen of two solutions of one table, b[t] its currents for x[t], in lockstep.
void passes_screen_two(const NodeMatrix& kept, const NodeMatrix& reduced, int n, const std::array<const NodeVector*, 2>& b,
                       const std::array<NodeVector*, 2>& x, std::array<bool, 2>& pass) {
  pass = {true, true};
  const NodeVector& x0 = *x[0];
  const NodeVector& x1 = *x[1];
  for (int i = 1; i <= n && (pass[0] || pass[1]); ++i) {
    const Complex b0 = (*b[0])[static_cast<std::size_t>(i)], b1 = (*b[1])[static_cast<std::size_t>(i)];
    double r_re0 = b0.real(), r_im0 = b0.imag(), r_re1 = b1.real(), r_im1 = b1.imag();
    double scale0 = 0.0, scale1 = 0.0, row = 0.0;
    for (std::uint64_t bits = columns_of(kept, i, n); bits != 0; bits &= bits - 1) {
      const int c = std::countr_zero(bits);
      const double ar = kept.re[i][c], ai = kept.im[i][c];
      const double u_re = x0[static_cast<std::size_t>(c)].real(), u_im = x0[static_cast<std::size_t>(c)].imag();
      const double v_re = x1[static_cast<std::size_t>(c)].real(), v_im = x1[static_cast<std::size_t>(c)].imag();
      r_re0 -= ar * u_re - ai * u_im;
      r_im0 -= ar * u_im + ai * u_re;
      r_re1 -= ar * v_re - ai * v_im;
      r_im1 -= ar * v_im + ai * v_re;
      const double a = std::fabs(ar) + std::fabs(ai);
      row += a;
      scale0 += a * (std::fabs(u_re) + std::fabs(u_im));
      scale1 += a * (std::fabs(v_re) + std::fabs(v_im));
    }
    scale0 += std::fabs(b0.real()) + std::fabs(b0.imag());
    scale1 += std::fabs(b1.real()) + std::fabs(b1.imag());
    const double pivot = std::fabs(reduced.re[i][i]) + std::fabs(reduced.im[i][i]);
    const bool pivot_passes = pivot >= kPivotCancellation * row;
    pass[0] = pass[0] && std::fabs(r_re0) + std::fabs(r_im0) <= kTrustedBackwardError * scale0 && pivot_passes;
    pass[1] = pass[1] && std::fabs(r_re1) + std::fabs(r_im1) <= kTrustedBackwardError * scale1 && pivot_passes;
  }
}

// --- the transposed equations by A's own factors ----------------------------------------

// A^T x = b by the kept reduction for node n, A = L U with L's entries -m below a unit
// diagonal and U the reduced rows: U^T w = b by rows of U (as reduced, beyond the diagonal
// where the pattern holds fill; the rest are +0), then L^T x = w. False at a
// zero pivot or a solution that is not finite.
bool substitute_transposed(const KeptReduction& kept, int n, const NodeVector& b, NodeVector& x) {
  const NodeMatrix& y = kept.table;
  NodeVector w = b;
  for (int k = 1; k <= n; ++k) {
    const Complex d{y.re[k][k], y.im[k][k]};
    if (d == Complex{}) return false;
    const Complex wk = zt::quotient(w[static_cast<std::size_t>(k)], d);
    w[static_cast<std::size_t>(k)] = wk;
    std::uint64_t bits = y.pattern[static_cast<std::size_t>(k)] & ~((std::uint64_t{2} << k) - 1) &
                         ((std::uint64_t{2} << n) - 1);
    for (; bits != 0; bits &= bits - 1) {
      const int c = std::countr_zero(bits);
      Complex& wc = w[static_cast<std::size_t>(c)];
      wc = {wc.real() - (y.re[k][c] * wk.real() - y.im[k][c] * wk.imag()),
            wc.imag() - (y.re[k][c] * wk.imag() + y.im[k][c] * wk.real())};
    }
  }
  // By rows of L from the last: x_i is final once the rows below it have added in, and
  // its updates of the rows above are independent of each other (no chain of sums).
  for (int i = n; i >= 1; --i) {
    const Complex xi = w[static_cast<std::size_t>(i)];
    x[static_cast<std::size_t>(i)] = xi;
    const std::size_t pair = static_cast<std::size_t>(i / 2);
    const int lane = i % 2;
    for (int k = 1; k < i; ++k) {
      const double mr = kept.m_re[static_cast<std::size_t>(k)][pair][lane];
      const double mi = kept.m_im[static_cast<std::size_t>(k)][pair][lane];
      Complex& wk = w[static_cast<std::size_t>(k)];
      wk = {wk.real() + (mr * xi.real() - mi * xi.imag()), wk.imag() + (mr * xi.imag() + mi * xi.real())};
    }
  }
  for (int k = 1; k <= n; ++k)
    if (!finite(x[static_cast<std::size_t>(k)])) return false;
  return true;
}

// The screen of solve_all_checked for A^T x = b: the backward error in plain double, and
// each pivot against its row of A^T as built (the column of A). A^T = U^T L^T has A's pivots.
bool passes_screen_transposed(const NodeMatrix& eq, const NodeMatrix& reduced, int n, const NodeVector& b,
                              const NodeVector& x) {
  std::array<Complex, kMaxNodes + 1> r{};
  std::array<double, kMaxNodes + 1> scale{}, column{};
  for (int c = 1; c <= n; ++c) {
    r[static_cast<std::size_t>(c)] = b[static_cast<std::size_t>(c)];
    scale[static_cast<std::size_t>(c)] = size(b[static_cast<std::size_t>(c)]);
  }
  for (int i = 1; i <= n; ++i) {
    const double xr = x[static_cast<std::size_t>(i)].real(), xi = x[static_cast<std::size_t>(i)].imag();
    const double xs = std::fabs(xr) + std::fabs(xi);
    for (std::uint64_t bits = columns_of(eq, i, n); bits != 0; bits &= bits - 1) {
      const int c = std::countr_zero(bits);
      const double ar = eq.re[i][c], ai = eq.im[i][c];
      Complex& rc = r[static_cast<std::size_t>(c)];
      rc = {rc.real() - (ar * xr - ai * xi), rc.imag() - (ar * xi + ai * xr)};
      const double a = std::fabs(ar) + std::fabs(ai);
      column[static_cast<std::size_t>(c)] += a;
      scale[static_cast<std::size_t>(c)] += a * xs;
    }
  }
  for (int c = 1; c <= n; ++c) {
    if (!(size(r[static_cast<std::size_t>(c)]) <= kTrustedBackwardError * scale[static_cast<std::size_t>(c)])) return false;
    const double pivot = std::fabs(reduced.re[c][c]) + std::fabs(reduced.im[c][c]);
    if (!(pivot >= kPivotCancellation * column[static_cast<std::size_t>(c)])) return false;
  }
  return true;
}

}  // namespace

double backward_error_transposed(const NodeMatrix& eq, int n, const NodeVector& b, const NodeVector& x,
                                 NodeVector* residual) {
  std::array<Sum2Pair, kMaxNodes + 1> acc{};  // per column of A: lane 0 the real part, lane 1 the imaginary
  std::array<double, kMaxNodes + 1> scale{};
  for (int c = 1; c <= n; ++c) {
    add(acc[static_cast<std::size_t>(c)], Pair{b[static_cast<std::size_t>(c)].real(), b[static_cast<std::size_t>(c)].imag()});
    scale[static_cast<std::size_t>(c)] = size(b[static_cast<std::size_t>(c)]);
  }
  for (int i = 1; i <= n; ++i) {
    const double xr = x[static_cast<std::size_t>(i)].real(), xi = x[static_cast<std::size_t>(i)].imag();
    const Pair xv{xr, xi};
    Pair xh, xl;
    split(xv, xh, xl);
    const double xs = std::fabs(xr) + std::fabs(xi);
    for (std::uint64_t bits = columns_of(eq, i, n); bits != 0; bits &= bits - 1) {
      const int c = std::countr_zero(bits);
      const double ar = eq.re[i][c], ai = eq.im[i][c];
      Pair a_hi, a_lo;
      split(Pair{ar, ai}, a_hi, a_lo);
      Sum2Pair& s = acc[static_cast<std::size_t>(c)];
      // Real part: - ar xr + ai xi; imaginary part: - ar xi - ai xr.
      add_product(s, Pair{-ar, -ar}, Pair{-a_hi[0], -a_hi[0]}, Pair{-a_lo[0], -a_lo[0]}, xv, xh, xl);
      add_product(s, Pair{ai, -ai}, Pair{a_hi[1], -a_hi[1]}, Pair{a_lo[1], -a_lo[1]}, Pair{xi, xr},
                  Pair{xh[1], xh[0]}, Pair{xl[1], xl[0]});
      scale[static_cast<std::size_t>(c)] += (std::fabs(ar) + std::fabs(ai)) * xs;
    }
  }
  double worst = 0.0;
  for (int c = 1; c <= n; ++c) {
    const Pair sum = acc[static_cast<std::size_t>(c)].hi + acc[static_cast<std::size_t>(c)].lo;
    const Complex r{sum[0], sum[1]};
    if (residual != nullptr) (*residual)[static_cast<std::size_t>(c)] = r;
    const double sc = scale[static_cast<std::size_t>(c)];
    const double row = sc == 0.0 ? (r == Complex{} ? 0.0 : std::numeric_limits<double>::infinity()) : size(r) / sc;
    if (!(row <= worst)) worst = row;  // a NaN counts as the worst
  }
  return worst;
}

void solve_two_again_checked(NodeMatrix& eq, int n, const std::array<const NodeVector*, 2>& b, GuardScratch& g,
                             KeptReduction& kept, const std::array<NodeVector*, 2>& x, std::array<SolveCheck, 2>& check,
                             std::array<bool, 2>& solved) {
  auto alone = [&](int t) { solved[static_cast<std::size_t>(t)] = solve_again_checked(eq, n, *b[static_cast<std::size_t>(t)], g, kept, *x[static_cast<std::size_t>(t)], check[static_cast<std::size_t>(t)]); };
  if (n < 1 || n > kMaxNodes || !kept.usable || (!kept.factored && !factor_multipliers(kept, n))) {
    alone(0);
    alone(1);
    return;
  }
  PairColumn z_re[2], z_im[2];
  forward_two(kept, n, *b[0], *b[1], z_re, z_im);
  std::array<bool, 2> substituted{}, pass{};
  back_substitute_two(kept.table, n, z_re, z_im, x, substituted);
  passes_screen_two(eq, kept.table, n, b, x, pass);
  for (int t = 0; t < 2; ++t) {
    const std::size_t u = static_cast<std::size_t>(t);
    if (!substituted[u]) {
      solved[u] = false;
    } else if (pass[u]) {
      solved[u] = true;
      check[u] = SolveCheck::kept;
    } else {
      alone(t);
    }
  }
  // The equations' currents as the second solve alone leaves them.
  const int nc = n + 1;
  for (int i = 1; i <= n; ++i) {
    eq.re[i][nc] = (*b[1])[static_cast<std::size_t>(i)].real();
    eq.im[i][nc] = (*b[1])[static_cast<std::size_t>(i)].imag();
    eq.pattern[static_cast<std::size_t>(i)] |= std::uint64_t{1} << nc;
  }
}

bool solve_transposed_checked(const NodeMatrix& eq, int n, const NodeVector& b, GuardScratch& g, KeptReduction& kept,
                              NodeVector& x, SolveCheck& check) {
  check = SolveCheck::inaccurate;
  if (n < 1 || n > kMaxNodes || !kept.usable) return false;
  if (!kept.factored && !factor_multipliers(kept, n)) return false;
  if (!substitute_transposed(kept, n, b, x)) return false;
  check = SolveCheck::kept;
  if (passes_screen_transposed(eq, kept.table, n, b, x)) return true;
  // As the check of A's own solves: the correction that the residual asks for, too small to
  // matter, or refinement by the same substitutions until the corrections stop mattering.
  double last = std::numeric_limits<double>::infinity();
  for (int step = 0; step < kMaxRefinements; ++step) {
    backward_error_transposed(eq, n, b, x, &g.r);
    if (!substitute_transposed(kept, n, g.r, g.d)) break;
    const double change = relative_change(x, g.d, n, 0);
    if (step == 0 && change <= kConverged) return true;
    if (!(change < last) && step > 0) break;
    for (int k = 1; k <= n; ++k) x[static_cast<std::size_t>(k)] += g.d[static_cast<std::size_t>(k)];
    last = change;
    if (change <= kConverged) break;
  }
  check = last <= kConverged ? SolveCheck::refined : SolveCheck::inaccurate;
  return check == SolveCheck::refined;
}

bool voltage_of(Complex v, double freq, double half_pi, double& magnitude, double& phase) {
  if (v == Complex{}) return false;
  double m = std::sqrt(v.real() * v.real() + v.imag() * v.imag());
  const double angle = std::atan2(v.imag(), v.real());
  if (freq == 0.0 && std::fabs(angle) > half_pi) m = -m;
  if (!std::isfinite(m) || !std::isfinite(angle)) return false;
  magnitude = m;
  phase = angle;
  return true;
}

void keep_equations(const NodeMatrix& from, int n, NodeMatrix& to) {
  const std::uint64_t columns = (std::uint64_t{2} << (n + 1)) - 1;  // 0 .. n + 1
  for (int i = 1; i <= n; ++i) {
    const std::uint64_t pattern = from.pattern[static_cast<std::size_t>(i)];
    to.pattern[static_cast<std::size_t>(i)] = pattern;
    // A known pattern says where the entries are: only they are copied (and read).
    for (std::uint64_t bits = from.pattern_known ? pattern & columns : columns; bits != 0; bits &= bits - 1) {
      const int c = std::countr_zero(bits);
      to.re[i][c] = from.re[i][c];
      to.im[i][c] = from.im[i][c];
    }
  }
  to.pattern_known = from.pattern_known;
}

double backward_error(const NodeMatrix& eq, int n, const NodeVector& x, NodeVector* residual) {
  const int nc = n + 1;
  double worst = 0.0;
  // The splits of x, once for every row.
  std::array<Pair, kMaxNodes + 1> x_hi, x_lo;
  for (int c = 1; c <= n; ++c) {
    const Pair v{x[static_cast<std::size_t>(c)].real(), x[static_cast<std::size_t>(c)].imag()};
    split(v, x_hi[static_cast<std::size_t>(c)], x_lo[static_cast<std::size_t>(c)]);
  }
  for (int i = 1; i <= n; ++i) {
    Sum2Pair acc;  // lane 0 the real part of the residual, lane 1 the imaginary part
    const Complex b = entry(eq, i, nc);
    add(acc, Pair{b.real(), b.imag()});
    double scale = std::fabs(b.real()) + std::fabs(b.imag());
    for (std::uint64_t bits = columns_of(eq, i, n); bits != 0; bits &= bits - 1) {
      const int c = std::countr_zero(bits);
      const double ar = eq.re[i][c], ai = eq.im[i][c];
      const double xr = x[static_cast<std::size_t>(c)].real(), xi = x[static_cast<std::size_t>(c)].imag();
      Pair a_hi, a_lo;
      split(Pair{ar, ai}, a_hi, a_lo);
      const Pair xv{xr, xi}, xh = x_hi[static_cast<std::size_t>(c)], xl = x_lo[static_cast<std::size_t>(c)];
      // Real part: - ar xr + ai xi; imaginary part: - ar xi - ai xr; in that order.
      add_product(acc, Pair{-ar, -ar}, Pair{-a_hi[0], -a_hi[0]}, Pair{-a_lo[0], -a_lo[0]}, xv, xh, xl);
      add_product(acc, Pair{ai, -ai}, Pair{a_hi[1], -a_hi[1]}, Pair{a_lo[1], -a_lo[1]}, Pair{xi, xr},
                  Pair{xh[1], xh[0]}, Pair{xl[1], xl[0]});
      scale += (std::fabs(ar) + std::fabs(ai)) * (std::fabs(xr) + std::fabs(xi));
    }
    const Pair sum = acc.hi + acc.lo;
    const Complex r{sum[0], sum[1]};
    if (residual != nullptr) (*residual)[static_cast<std::size_t>(i)] = r;
    const double row = scale == 0.0 ? (r == Complex{} ? 0.0 : std::numeric_limits<double>::infinity()) : size(r) / scale;
    if (!(row <= worst)) worst = row;  // a NaN counts as the worst
  }
  return worst;
}

SolveCheck check_point(const NodeMatrix& kept, const NodeMatrix& reduced, int n, int s, double freq, double half_pi,
                       GuardScratch& g, double& magnitude, double& phase) {
  NodeVector& x = g.x;
  // A pivot the reduction skipped leaves no full solution to test: the result stands.
  if (!back_substitute(reduced, n, s, x)) return SolveCheck::kept;
  if (passes_screen(kept, reduced, n, x)) return SolveCheck::kept;
  // The corrections reuse the point's reduction, copied to the work table.
  copy_reduction(reduced, n, g.work);
  FirstCorrection first = FirstCorrection::none;
  if (correction_negligible(kept, n, s, g, x, first, &g.work)) return SolveCheck::kept;
  bool solved = false;
  const SolveCheck check = make_good(kept, n, s, g, x, true, solved, first, &g.work);
  double m = 0.0, a = 0.0;
  if (!voltage_of(x[static_cast<std::size_t>(s)], freq, half_pi, m, a)) return SolveCheck::inaccurate;
  magnitude = m;
  phase = a;
  return check;
}

bool solve_all_checked(const NodeMatrix& eq, int n, GuardScratch& g, NodeVector& x, SolveCheck& check) {
  if (n < 1 || n > kMaxNodes) return false;
  NodeVector b{};
  for (int i = 1; i <= n; ++i) b[static_cast<std::size_t>(i)] = entry(eq, i, n + 1);
  // The work table holds the reduction of this solve until the check's own corrections.
  const bool have = correct_by_elimination(eq, n, n, g, b, x);
  FirstCorrection first = FirstCorrection::none;
  if (have && stands(eq, g.work, n, 0, g, x, first)) {
    check = SolveCheck::kept;
    return true;
  }
  bool solved = false;
  check = make_good(eq, n, 0, g, x, have, solved, first);
  return solved;
}

bool solve_all_kept(const NodeMatrix& eq, int n, GuardScratch& g, KeptReduction& kept, NodeVector& x,
                    SolveCheck& check) {
  kept.usable = false;
  kept.factored = false;
  if (n < 1 || n > kMaxNodes) return false;
  NodeMatrix& y = kept.table;
  double unused_magnitude = 0.0, unused_phase = 0.0;
  (void)solve_point(y, n, n, 1.0, 0.0, unused_magnitude, unused_phase);
  kept.usable = back_substitute(y, n, n, x);
  if (kept.usable) return check_kept(eq, n, g, kept, x, check);
  bool solved = false;
  check = make_good(eq, n, 0, g, x, false, solved);
  return solved;
}

bool solve_again_checked(NodeMatrix& eq, int n, const NodeVector& b, GuardScratch& g, KeptReduction& kept,
                         NodeVector& x, SolveCheck& check) {
  if (n < 1 || n > kMaxNodes) return false;
  const int nc = n + 1;
  for (int i = 1; i <= n; ++i) {
    eq.re[i][nc] = b[static_cast<std::size_t>(i)].real();
    eq.im[i][nc] = b[static_cast<std::size_t>(i)].imag();
    eq.pattern[static_cast<std::size_t>(i)] |= std::uint64_t{1} << nc;
  }
  if (!kept.usable) return solve_all_checked(eq, n, g, x, check);
  if (!kept.factored && !factor_multipliers(kept, n)) return false;
  if (!correct_by_multipliers(kept, n, b, x)) return false;
  return check_kept(eq, n, g, kept, x, check);
}

}  // namespace zenta
