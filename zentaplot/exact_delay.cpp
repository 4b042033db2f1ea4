// The nodal equations and their frequency derivative, point rule by point rule, with the
// same rules as the circuit program's network code; and the exact group delay.
#include "zentaplot/exact_delay.h"

#include <cmath>
#include <cstdlib>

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
                             std::vector<Complex>& rows) {
  const int n = net.node_count;
  if (n < 1) return false;
  const int cols = n + 1;
  rows.assign(static_cast<std::size_t>(n * cols), Complex{});
  auto at = [&](int r, int c) -> Complex& { return rows[static_cast<std::size_t>((r - 1) * cols + (c - 1))]; };
  auto add = [&](int r, int c, Complex y) {
    if (r == 0 || c == 0) return;
    at(r, c) += y;
  };
  const bool impedance = kind == Kind::impedance;
  for (int j = 1; j < static_cast<int>(net.slot.size()); ++j) {
    const SolverSlot& b = net.slot[j];
    if (!b.takes_part) continue;
    const int p = b.plus, m = b.minus;
    if (p < 0 || p > n || m < 0 || m > n) return false;
    Value v;
    const int rule = point_rule_of(b.base);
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
      const SolverSlot& c = net.slot[b.status];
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
    at(node, cols) = 1.0;
  }
  return true;
}

bool solve_checked(const std::vector<Complex>& rows, int n, zenta::GuardScratch& g, std::vector<Complex>& x) {
  if (n < 1 || n > zenta::kMaxNodes || rows.size() != static_cast<std::size_t>(n * (n + 1))) return false;
  zenta::NodeMatrix& eq = g.kept[0];
  eq.pattern_known = false;
  for (int r = 1; r <= n; ++r) {
    eq.re[r].fill(0.0);
    eq.im[r].fill(0.0);
    for (int c = 1; c <= n + 1; ++c) {
      const Complex a = rows[static_cast<std::size_t>((r - 1) * (n + 1) + (c - 1))];
      eq.re[r][c] = a.real();
      eq.im[r][c] = a.imag();
    }
  }
  zenta::NodeVector solution;
  zenta::SolveCheck check = zenta::SolveCheck::kept;
  if (!zenta::solve_all_checked(eq, n, g, solution, check) || check == zenta::SolveCheck::inaccurate) return false;
  x.assign(solution.begin() + 1, solution.begin() + 1 + n);
  return true;
}

bool exact_group_delay(const Network& net, const std::vector<Complex>& equations, double f, Kind kind, int node,
                       zenta::GuardScratch& scratch, double& delay) {
  const int n = net.node_count;
  if (node < 1 || node > n || equations.size() != static_cast<std::size_t>(n * (n + 1))) return false;
  std::vector<Complex> x;
  if (!solve_checked(equations, n, scratch, x)) return false;
  std::vector<Complex> da;
  if (!build_network_equations(net, f, kind, node, true, da)) return false;
  // A x' = -(dA/df) x, with A the suite's own matrix.
  std::vector<Complex> system = equations;
  const int cols = n + 1;
  for (int r = 0; r < n; ++r) {
    Complex s{};
    for (int c = 0; c < n; ++c) s += da[static_cast<std::size_t>(r * cols + c)] * x[static_cast<std::size_t>(c)];
    system[static_cast<std::size_t>(r * cols + n)] = -s;
  }
  std::vector<Complex> dx;
  if (!solve_checked(system, n, scratch, dx)) return false;
  const Complex v = x[static_cast<std::size_t>(node - 1)];
  if (v == Complex{}) return false;
  // phi = arg V, so dphi/df = Im(V'/V); d/domega = d/df / 2 pi.
  delay = -std::imag(dx[static_cast<std::size_t>(node - 1)] / v) / net.two_pi;
  return std::isfinite(delay);
}

}  // namespace zp
