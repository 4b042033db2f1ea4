// The check after a point's elimination: residual in twice the working precision,
// refinement with the same elimination, and a solve with row exchanges as the last resort.
#include "circuit/guarded_solve.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zenta {

namespace {

// Refinement has converged when a correction moves the solution by less than this part of
// it; a solve that does not get there cannot vouch for the digits (the group delay takes
// differences of phases, so the tables need far more than the six they print).
constexpr double kConverged = 0x1p-44;
constexpr int kMaxRefinements = 8;

// --- twice the working precision, without fused multiply-add ---------------------------

struct Sum2 {
  double hi = 0.0;
  double lo = 0.0;
};

inline void two_sum(double a, double b, double& s, double& e) {
  s = a + b;
  const double bb = s - a;
  e = (a - (s - bb)) + (b - bb);
}

// Dekker's split: a = hi + lo, each half fits 26 bits, so their products are exact.
inline void split(double a, double& hi, double& lo) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double t = kSplitter * a;
  hi = t - (t - a);
  lo = a - hi;
}

inline void two_product(double a, double b, double& p, double& e) {
  p = a * b;
  double ah, al, bh, bl;
  split(a, ah, al);
  split(b, bh, bl);
  e = al * bl - (((p - ah * bh) - al * bh) - ah * bl);
}

inline void add(Sum2& acc, double x) {
  double s, e;
  two_sum(acc.hi, x, s, e);
  acc.hi = s;
  acc.lo += e;
}

inline void add_product(Sum2& acc, double a, double b) {
  double p, e;
  two_product(a, b, p, e);
  add(acc, p);
  acc.lo += e;
}

inline double value(const Sum2& acc) { return acc.hi + acc.lo; }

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
      l /= pivot;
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
    x[static_cast<std::size_t>(k)] = sum / a[static_cast<std::size_t>(k)][static_cast<std::size_t>(k)];
  }
  for (int k = 1; k <= n; ++k)
    if (!finite(x[static_cast<std::size_t>(k)])) return false;
  return true;
}

// Refines x by corrections from `solve` (r -> d) until they stop mattering; returns the
// relative size of the last one applied (infinite when none could be made). A correction
// larger than the one before is not applied: the refinement diverges.
template <class Solve>
double refine(const NodeMatrix& eq, int n, int s, GuardScratch& g, NodeVector& x, Solve solve) {
  double last = std::numeric_limits<double>::infinity();
  for (int step = 0; step < kMaxRefinements; ++step) {
    backward_error(eq, n, x, &g.r);
    if (!solve(g.r, g.d)) break;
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
SolveCheck make_good(const NodeMatrix& eq, int n, int s, GuardScratch& g, NodeVector& x, bool have, bool& solved) {
  double change = std::numeric_limits<double>::infinity();
  solved = have;
  if (have) {
    change = refine(eq, n, s, g, x, [&](const NodeVector& r, NodeVector& d) {
      return correct_by_elimination(eq, n, s == 0 ? n : s, g, r, d);
    });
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

// Whether the elimination's x needs no more: its residual shows nothing lost, or the
// correction that the residual asks for is too small to matter (a pivot formed by
// cancellation that cost nothing).
bool stands(const NodeMatrix& eq, const NodeMatrix& reduced, int n, int s, GuardScratch& g, const NodeVector& x) {
  if (passes_screen(eq, reduced, n, x)) return true;
  backward_error(eq, n, x, &g.r);
  return correct_by_elimination(eq, n, s == 0 ? n : s, g, g.r, g.d) && relative_change(x, g.d, n, s) <= kConverged;
}

}  // namespace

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
  for (int i = 1; i <= n; ++i) {
    Sum2 re, im;
    const Complex b = entry(eq, i, nc);
    add(re, b.real());
    add(im, b.imag());
    double scale = std::fabs(b.real()) + std::fabs(b.imag());
    for (std::uint64_t bits = columns_of(eq, i, n); bits != 0; bits &= bits - 1) {
      const int c = std::countr_zero(bits);
      const double ar = eq.re[i][c], ai = eq.im[i][c];
      const double xr = x[static_cast<std::size_t>(c)].real(), xi = x[static_cast<std::size_t>(c)].imag();
      add_product(re, -ar, xr);
      add_product(re, ai, xi);
      add_product(im, -ar, xi);
      add_product(im, -ai, xr);
      scale += (std::fabs(ar) + std::fabs(ai)) * (std::fabs(xr) + std::fabs(xi));
    }
    const Complex r{value(re), value(im)};
    if (residual != nullptr) (*residual)[static_cast<std::size_t>(i)] = r;
    const double row = scale == 0.0 ? (r == Complex{} ? 0.0 : std::numeric_limits<double>::infinity()) : size(r) / scale;
    if (!(row <= worst)) worst = row;  // a NaN counts as the worst
  }
  return worst;
}

// Whether the elimination's x needs no more: its residual shows nothing lost, or the
// correction that the residual asks for is too small to matter (a cancelling pivot that cost
// nothing). g.r holds the residual afterwards.

SolveCheck check_point(const NodeMatrix& kept, const NodeMatrix& reduced, int n, int s, double freq, double half_pi,
                       GuardScratch& g, double& magnitude, double& phase) {
  NodeVector& x = g.x;
  // A pivot the reduction skipped leaves no full solution to test: the result stands.
  if (!back_substitute(reduced, n, s, x)) return SolveCheck::kept;
  if (stands(kept, reduced, n, s, g, x)) return SolveCheck::kept;
  bool solved = false;
  const SolveCheck check = make_good(kept, n, s, g, x, true, solved);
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
  if (have && stands(eq, g.work, n, 0, g, x)) {
    check = SolveCheck::kept;
    return true;
  }
  bool solved = false;
  check = make_good(eq, n, 0, g, x, have, solved);
  return solved;
}

}  // namespace zenta
