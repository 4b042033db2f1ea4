// The nodal equations and their frequency derivative, point rule by point rule, with the
// same rules as the circuit program's network code; and each rule's derivatives with
// respect to the coefficients it reads.
#include "analysis/network_rules.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "circuit/branch_types.h"
#include "lib/complex_quotient.h"

namespace za {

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
  series.dy = zt::quotient(-series.y * cosh_g, sinh_g) * dg;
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
      v.y = zt::quotient(1.0, den);
      v.dy = zt::quotient(kJ * c2, den * den);
      return true;
    }
    case zenta::kSrcRule: {
      // j x / (1 + j g x) with x = c2 f.
      const Complex den{1.0, g * c2 * f};
      v.y = zt::quotient(kJ * (c2 * f), den);
      v.dy = zt::quotient(kJ * c2, den * den);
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
    v.y = zt::quotient(g, den);
    v.dy = zt::quotient(-g * kJ * std::fabs(b.coef2), den * den);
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

bool build_network_equations(const Network& net, double f, bool impedance, int node, bool derivative,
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

Network network_of(const zenta::BranchTable& t, int node_count, double two_pi) {
  Network net;
  net.node_count = node_count;
  net.two_pi = two_pi;
  net.slot.resize(static_cast<std::size_t>(t.count + 1));
  for (int j = 1; j <= t.count; ++j) {
    const zenta::BranchRecord& b = t.slot[j];
    const zenta::CodeParts parts = zenta::decompose_code(b.type_code);
    SolverSlot& s = net.slot[static_cast<std::size_t>(j)];
    s.kind = parts.kind;
    s.position = parts.position;
    s.base = parts.base;
    s.plus = b.plus_node;
    s.minus = b.minus_node;
    s.status = b.status;
    s.coef1 = t.coef[j].coef1;
    s.coef2 = t.coef[j].coef2;
    s.takes_part = zenta::slot_takes_part(t, j);
  }
  return net;
}

namespace {

// ---- The rules' derivatives with respect to their coefficients -------------------------

struct Partials {
  SlotValue& v;
  void add(int slot, int which, Complex dy, Complex dyf) {
    if (v.partial_count < static_cast<int>(v.partial.size())) v.partial[static_cast<std::size_t>(v.partial_count++)] = {slot, which, dy, dyf};
  }
};

// The line's series or shunt value (position 1, or 0 and 2) with respect to its four
// coefficients: Zo and beta per Hz (slot j0), sinh and cosh of its loss (slot j0 + 1).
void line_partials(const Network& net, int j0, int position, double f, Partials& out) {
  const double zo = net.slot[j0].coef1, beta = net.slot[j0].coef2;
  const double c = std::cos(f * beta), s = std::sin(f * beta);
  const double sh = net.slot[j0 + 1].coef1, ch = net.slot[j0 + 1].coef2;
  const Complex S{c * sh, s * ch}, C{c * ch, s * sh};
  const Complex ys = zt::quotient(1.0, zo * S);
  const Complex D = kJ * beta;  // dG/df
  const Complex dys = zt::quotient(-ys * C, S) * D;
  const bool series = position == 1;
  // d/dq of S, C, ys and D for each coefficient q.
  struct Direction {
    int slot, which;
    Complex dS, dC, dys, dD;
  };
  const Complex dS_beta = kJ * C * f, dC_beta = kJ * S * f;
  const std::array<Direction, 4> q{{
      {j0, 0, 0.0, 0.0, -ys / zo, 0.0},
      {j0, 1, dS_beta, dC_beta, zt::quotient(-ys * dS_beta, S), kJ},
      {j0 + 1, 0, c, kJ * s, zt::quotient(-ys * c, S), 0.0},
      {j0 + 1, 1, kJ * s, c, zt::quotient(-ys * kJ * s, S), 0.0},
  }};
  for (const Direction& d : q) {
    const Complex d_dys =
        -(zt::quotient(d.dys * C, S) + zt::quotient(ys * (d.dC * S - C * d.dS), S * S)) * D - zt::quotient(ys * C, S) * d.dD;
    if (series) {
      out.add(d.slot, d.which, d.dys, d_dys);
    } else {
      const Complex dy = d.dys * (C - 1.0) + ys * d.dC;
      const Complex dyf = d_dys * (C - 1.0) + dys * d.dC + (d.dys * S + ys * d.dS) * D + ys * S * d.dD;
      out.add(d.slot, d.which, dy, dyf);
    }
  }
}

// A passive slot's value with respect to its coefficients (g, b) and, for a line, the line's.
void passive_partials(const Network& net, int j, double f, Partials& out) {
  const SolverSlot& b = net.slot[static_cast<std::size_t>(j)];
  const double g = b.coef1, c2 = b.coef2;
  if (b.kind == kLine) {
    line_partials(net, j - b.position, b.position, f, out);
    return;
  }
  if (b.kind == kAmplifier) {
    if (b.position <= 2) {
      out.add(j, 0, 1.0, 0.0);
      out.add(j, 1, kJ, 0.0);
    }
    return;
  }
  switch (point_rule_of(b.base)) {
    case zenta::kAsStored:
      out.add(j, 0, 1.0, 0.0);
      out.add(j, 1, kJ, 0.0);
      return;
    case zenta::kTimesF:
      out.add(j, 0, 1.0, 0.0);
      out.add(j, 1, kJ * f, kJ);
      return;
    case zenta::kOverF:
      // At 0 Hz an inductor's fixed conductance: no coefficient moves it.
      if (f == 0.0) return;
      out.add(j, 0, 1.0, 0.0);
      out.add(j, 1, kJ / f, -kJ / (f * f));
      return;
    case zenta::kLqRule:
      if (f == 0.0) return;
      out.add(j, 0, 1.0 / f, -1.0 / (f * f));
      out.add(j, 1, kJ / f, -kJ / (f * f));
      return;
    case zenta::kCqRule:
      out.add(j, 0, f, 1.0);
      out.add(j, 1, kJ * f, kJ);
      return;
    case zenta::kSrlRule: {
      // y = 1 / (g - j x), x = c2 f: dy/dx = j / den^2.
      const Complex den{g, -c2 * f};
      const Complex d2 = den * den, d3 = d2 * den;
      out.add(j, 0, zt::quotient(-1.0, d2), zt::quotient(-2.0 * kJ * c2, d3));
      out.add(j, 1, zt::quotient(kJ * f, d2), zt::quotient(kJ, d2) - zt::quotient(2.0 * c2 * f, d3));
      return;
    }
    case zenta::kSrcRule: {
      // y = j x / (1 + j g x), x = c2 f: dy/dx = j / den^2, dy/dg = x^2 / den^2.
      const Complex den{1.0, g * c2 * f};
      const Complex d2 = den * den, d3 = d2 * den;
      const double x = c2 * f;
      out.add(j, 0, zt::quotient(x * x, d2), zt::quotient(2.0 * c2 * c2 * f, d3));
      out.add(j, 1, zt::quotient(kJ * f, d2), zt::quotient(kJ, d2) + zt::quotient(2.0 * g * c2 * f, d3));
      return;
    }
    default:
      return;
  }
}

}  // namespace

bool slot_value(const Network& net, int j, double f, bool impedance, SlotValue& v) {
  // Field by field: the partials past the count are never read, and clearing all six at
  // every slot of every point cost more than the rules.
  v.stamp = Stamp::none;
  v.y = v.dy = Complex{};
  v.has_df = true;
  v.partial_count = 0;
  const SolverSlot& b = net.slot[static_cast<std::size_t>(j)];
  if (!b.takes_part) return true;
  Partials out{v};
  const int rule = point_rule_of(b.base);
  if (b.kind == kOrdinary && (rule == zenta::kSignalRule || rule == zenta::kDirectRule)) {
    if (impedance || (rule == zenta::kDirectRule && f > 0.0)) return true;
    v.stamp = Stamp::source;
    v.y = {b.coef1, b.coef2};
    out.add(j, 0, 1.0, 0.0);
    out.add(j, 1, kJ, 0.0);
    return true;
  }
  Value value;
  if (rule == zenta::kControlledRule) {
    v.stamp = Stamp::controlled;
    v.has_df = controlled_value(net, j, f, true, value);
    if (!v.has_df && !controlled_value(net, j, f, false, value)) return false;
    v.y = value.y;
    v.dy = value.dy;
    if (b.kind == kAmplifier) {
      // g / (1 + j f |c2|)
      const double g = b.coef1, sign = b.coef2 < 0.0 ? -1.0 : 1.0, a = std::fabs(b.coef2);
      const Complex den{1.0, f * a};
      const Complex d2 = den * den, d3 = d2 * den;
      out.add(j, 0, zt::quotient(1.0, den), zt::quotient(-kJ * a, d2));
      out.add(j, 1, zt::quotient(-g * kJ * f * sign, d2), zt::quotient(-g * kJ * sign, d2) - zt::quotient(2.0 * g * a * f * sign, d3));
    } else if (b.base == kGms) {
      out.add(j, 0, 1.0, 0.0);
      out.add(j, 1, kJ, 0.0);
    } else {
      // The gain times its controller's admittance, and the controller's own partials.
      Value controller;
      const bool controller_df = passive_value(net, b.status, f, true, controller);
      if (!controller_df) passive_value(net, b.status, f, false, controller);
      out.add(j, 0, controller.y, controller.dy);
      SlotValue inner;
      Partials inner_out{inner};
      passive_partials(net, b.status, f, inner_out);
      for (int k = 0; k < inner.partial_count; ++k) {
        const Partial& p = inner.partial[static_cast<std::size_t>(k)];
        out.add(p.slot, p.which, b.coef1 * p.dy, b.coef1 * p.dyf);
      }
    }
  } else {
    v.stamp = Stamp::passive;
    v.has_df = passive_value(net, j, f, true, value);
    if (!v.has_df && !passive_value(net, j, f, false, value)) return false;
    v.y = value.y;
    v.dy = value.dy;
    passive_partials(net, j, f, out);
  }
  if (!finite(v.y)) return false;
  for (int k = 0; k < v.partial_count; ++k)
    if (!finite(v.partial[static_cast<std::size_t>(k)].dy)) return false;
  return true;
}

}  // namespace za
