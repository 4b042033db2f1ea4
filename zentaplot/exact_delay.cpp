// The nodal equations and their frequency derivative, point rule by point rule, with the
// same rules as the circuit program's network code; and the exact group delay.
#include "zentaplot/exact_delay.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "circuit/branch_types.h"

namespace zp {

namespace {

constexpr double kInductorAtDc = 1.0E6;  // conductance of an inductor at 0 Hz
using zenta::kAmplifier, zenta::kGms, zenta::kLine, zenta::kOrdinary;
using zenta::point_rule_of;

const Complex kJ{0.0, 1.0};

// A value and, when asked for, its derivative with respect to f.
struct Value {
  Complex y;
  Complex dy;
};

bool finite(Complex z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

// Series and shunt admittance of the line whose first slot is j0, as the network code forms
// them from the stored coefficients, with their derivatives: with G = alpha l + j beta l,
// Ys = 1 / (Zo sinh G), Yp = Ys (cosh G - 1) and dG/df = j beta l / f.
bool line_values(const Network& net, int j0, double f, Value& series, Value& shunt) {
  if (j0 < 1 || j0 + 2 >= static_cast<int>(net.slot.size())) return false;
  const double zo = net.slot[j0].coef1;
  const double beta_per_hz = net.slot[j0].coef2;
  const double c = std::cos(f * beta_per_hz), s = std::sin(f * beta_per_hz);
  const double sh = net.slot[j0 + 1].coef1, ch = net.slot[j0 + 1].coef2;
  const Complex sinh_g{c * sh, s * ch};
  const Complex cosh_g{c * ch, s * sh};
  const double d = std::norm(sinh_g) * zo;
  if (d == 0.0) return false;
  series.y = {sinh_g.real() / d, -(sinh_g.imag() / d)};
  shunt.y = series.y * (cosh_g - 1.0);
  const Complex dg = kJ * beta_per_hz;
  series.dy = -series.y * cosh_g / sinh_g * dg;
  shunt.dy = series.dy * (cosh_g - 1.0) + series.y * sinh_g * dg;
  return true;
}

// Admittance of a passive slot at f by its own rule; sources and unknown rules give 0.
bool passive_value(const Network& net, int j, double f, bool derivative, Value& v) {
  const SolverSlot& b = net.slot[j];
  const double g = b.coef1, c2 = b.coef2;
  v = {};
  if (b.kind == kLine) {
    Value series, shunt;
    if (!line_values(net, j - b.position, f, series, shunt)) return false;
    v = b.position == 1 ? series : shunt;
    return true;
  }
  if (b.kind == kAmplifier) {
    if (b.position <= 2) v.y = {g, c2};
    return true;
  }
  switch (point_rule_of(b.base)) {
    case zenta::kAsStored:  // RES
      v.y = {g, c2};
      return true;
    case zenta::kTimesF:  // CAP, PRC
      v.y = {g, c2 * f};
      v.dy = {0.0, c2};
      return true;
    case zenta::kOverF:  // IND, PRL
      if (f == 0.0) {
        v.y = {kInductorAtDc, 0.0};
        return !derivative;
      }
      v.y = {g, c2 / f};
      v.dy = {0.0, -c2 / (f * f)};
      return true;
    case zenta::kLqRule:
      if (f == 0.0) {
        v.y = {kInductorAtDc, 0.0};
        return !derivative;
      }
      v.y = Complex{g, c2} / f;
      v.dy = -Complex{g, c2} / (f * f);
      return true;
    case zenta::kCqRule:
      v.y = Complex{g, c2} * f;
      v.dy = {g, c2};
      return true;
    case zenta::kSrlRule: {
      // (g + j x) / (g^2 + x^2) with x = c2 f, that is 1 / (g - j x).
      const Complex den{g, -c2 * f};
      v.y = 1.0 / den;
      v.dy = kJ * c2 / (den * den);
      return true;
    }
    case zenta::kSrcRule: {
      // j x / (1 + j g x) with x = c2 f.
      const Complex den{1.0, g * c2 * f};
      v.y = kJ * (c2 * f) / den;
      v.dy = kJ * c2 / (den * den);
      return true;
    }
    default:
      return true;
  }
}

// Factor of a controlled slot: the amplifier's single pole g / (1 + j f / fc), GMS as
// stored, HFS the gain times its controller's admittance.
bool controlled_value(const Network& net, int j, double f, bool derivative, Value& v) {
  const SolverSlot& b = net.slot[j];
  const double g = b.coef1;
  v = {};
  if (b.kind == kAmplifier) {
    const Complex den{1.0, f * std::fabs(b.coef2)};
    v.y = g / den;
    v.dy = -g * kJ * std::fabs(b.coef2) / (den * den);
    return true;
  }
  if (b.base == kGms) {
    v.y = {g, b.coef2};
    return true;
  }
  Value controller;
  if (!passive_value(net, b.status, f, derivative, controller)) return false;
  v.y = g * controller.y;
  v.dy = g * controller.dy;
  return true;
}

}  // namespace

bool build_network_equations(const Network& net, double f, Kind kind, int node, bool derivative,
                             zenta::NodeMatrix& rows) {
  const int n = net.node_count;
  if (n < 1 || n > zenta::kMaxNodes) return false;
  const int cols = n + 1;
  // Every entry outside the pattern is +0: clear what the last build (or reduction) reached.
  if (rows.pattern_known) {
    for (int r = 1; r <= zenta::kMaxNodes; ++r)
      for (std::uint64_t bits = rows.pattern[static_cast<std::size_t>(r)]; bits != 0; bits &= bits - 1) {
        const int c = std::countr_zero(bits);
        rows.re[r][c] = 0.0;
        rows.im[r][c] = 0.0;
      }
  } else {
    for (int r = 1; r <= zenta::kMaxNodes; ++r) {
      rows.re[r].fill(0.0);
      rows.im[r].fill(0.0);
    }
  }
  rows.pattern.fill(0);
  rows.pattern_known = true;
  auto add = [&](int r, int c, Complex y) {
    if (r == 0 || c == 0) return;
    rows.re[r][c] += y.real();
    rows.im[r][c] += y.imag();
    rows.pattern[static_cast<std::size_t>(r)] |= std::uint64_t{1} << c;
  };
  const bool impedance = kind == Kind::impedance;
  for (int j = 1; j < static_cast<int>(net.slot.size()); ++j) {
    const SolverSlot& b = net.slot[static_cast<std::size_t>(j)];
    if (!b.takes_part) continue;
    const int p = b.plus, m = b.minus;
    if (p < 0 || p > n || m < 0 || m > n) return false;
    Value v;
    const int rule = point_rule_of(b.base);
    // A value that does not change with f adds only zeros to the derivative: left out, it
    // leaves every entry as it is.
    if (derivative && b.kind == kOrdinary && rule == zenta::kAsStored) continue;
    if (b.kind == kOrdinary && (rule == zenta::kSignalRule || rule == zenta::kDirectRule)) {
      // Sources do not change with frequency: no part in the derivative.
      if (derivative || impedance || (rule == zenta::kDirectRule && f > 0.0)) continue;
      add(p, cols, {b.coef1, b.coef2});
      add(m, cols, -Complex{b.coef1, b.coef2});
      continue;
    }
    if (rule == zenta::kControlledRule) {
      if (!controlled_value(net, j, f, derivative, v)) return false;
      const Complex y = derivative ? v.dy : v.y;
      if (!finite(y)) return false;
      const SolverSlot& c = net.slot[static_cast<std::size_t>(b.status)];
      add(m, c.plus, y);
      add(p, c.plus, -y);
      add(p, c.minus, y);
      add(m, c.minus, -y);
      continue;
    }
    if (!passive_value(net, j, f, derivative, v)) return false;
    const Complex y = derivative ? v.dy : v.y;
    if (!finite(y)) return false;
    add(m, m, y);
    add(p, m, -y);
    add(p, p, y);
    add(m, p, -y);
  }
  if (impedance && !derivative) {
    if (node < 1 || node > n) return false;
    rows.re[node][cols] = 1.0;
    rows.im[node][cols] = 0.0;
    rows.pattern[static_cast<std::size_t>(node)] |= std::uint64_t{1} << cols;
  }
  return true;
}

bool exact_group_delay(const Network& net, DelayTables& t, double f, Kind kind, int node, double& delay) {
  const int n = net.node_count;
  if (node < 1 || node > n || n > zenta::kMaxNodes) return false;
  zenta::keep_equations(t.reduction.table, n, t.equations);
  zenta::SolveCheck check = zenta::SolveCheck::kept;
  if (!zenta::solve_all_kept(t.equations, n, t.guard, t.reduction, t.x, check) || check == zenta::SolveCheck::inaccurate)
    return false;
  if (!build_network_equations(net, f, kind, node, true, t.derivative)) return false;
  // A x' = -(dA/df) x, with A the suite's own matrix, by its kept reduction. The products in
  // the order of the columns, as complex products form them; 0 - s rather than -s, so that
  // no current is -0.
  // Two lanes (real, imaginary) of GCC's generic vectors, x read whole: (a xr - b xi,
  // a xi + b xr) as a xr + (-(b xi)) and a xi + b xr, the same bits.
  using Pair = double __attribute__((vector_size(16)));
  const zenta::NodeMatrix& da = t.derivative;
  for (int r = 1; r <= n; ++r) {
    Pair sum{0.0, 0.0};
    const std::uint64_t columns = da.pattern[static_cast<std::size_t>(r)] & ((std::uint64_t{2} << n) - 2);
    for (std::uint64_t bits = columns; bits != 0; bits &= bits - 1) {
      const int c = std::countr_zero(bits);
      const double a = da.re[r][c], b = da.im[r][c];
      Pair xv;
      std::memcpy(&xv, &t.x[static_cast<std::size_t>(c)], sizeof xv);
      const Pair by_a = Pair{a, a} * xv;  // a xr, a xi
      const Pair by_b = Pair{b, b} * xv;  // b xr, b xi
      sum += by_a + Pair{-by_b[1], by_b[0]};
    }
    t.b[static_cast<std::size_t>(r)] = {0.0 - sum[0], 0.0 - sum[1]};
  }
  if (!zenta::solve_again_checked(t.equations, n, t.b, t.guard, t.reduction, t.dx, check) ||
      check == zenta::SolveCheck::inaccurate)
    return false;
  const Complex v = t.x[static_cast<std::size_t>(node)];
  if (v == Complex{}) return false;
  // phi = arg V, so dphi/df = Im(V'/V); d/domega = d/df / 2 pi.
  delay = -std::imag(t.dx[static_cast<std::size_t>(node)] / v) / net.two_pi;
  return std::isfinite(delay);
}

}  // namespace zp
