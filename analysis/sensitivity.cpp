// Sensitivities by the adjoint. With A x = b the point's equations, V = e^T x,
// A^T lambda = e and A^T mu = (dA/df)^T lambda, for each parameter p:
//   dV/dp  = -lambda^T (A_p x - b_p)
//   dV'/dp = -lambda^T (A_p x' + A_fp x) + mu^T (A_p x - b_p)
// Each is a sum over coefficients: the point gives dV/dcoef for every coefficient once,
// and a parameter is the few coefficients it moves (its tangents), worked out once a run.
#include "analysis/sensitivity.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "circuit/branch_types.h"
#include "lib/complex_quotient.h"

namespace za {

namespace {

using zenta::BranchRecord;
using zenta::BranchTable;

// d(coef1, coef2)/d(value1, value2) of an ordinary conversion of `type` at values a, b.
void conversion_tangents(int type, double a, double b, double w, double dpr, double da, double db, double& d1,
                         double& d2) {
  d1 = d2 = 0.0;
  const zenta::BranchTypeTraits* t = zenta::branch_traits(type);
  switch (t != nullptr ? t->conversion : zenta::Conversion::as_stored) {
    case zenta::Conversion::conductance: d1 = -da / (a * a); break;
    case zenta::Conversion::capacitance: d2 = w * da; break;
    case zenta::Conversion::inductance: d2 = da / (w * a * a); break;
    case zenta::Conversion::inductor_q: {
      const double g = b / (w * a * (b * b + 1.0));
      const double dg = -g / a * da + (1.0 - b * b) / (w * a * (b * b + 1.0) * (b * b + 1.0)) * db;
      d1 = dg;
      d2 = -(dg * b + g * db);
      break;
    }
    case zenta::Conversion::capacitor_q: d1 = w / b * da - w * a / (b * b) * db; d2 = w * da; break;
    case zenta::Conversion::series_rl: d1 = da; d2 = -w * db; break;
    case zenta::Conversion::series_rc: d1 = da; d2 = w * db; break;
    case zenta::Conversion::parallel_rc: d1 = -da / (a * a); d2 = w * db; break;
    case zenta::Conversion::parallel_rl: d1 = -da / (a * a); d2 = db / (w * b * b); break;
    case zenta::Conversion::phasor: {
      const double c = std::cos(b / dpr), s = std::sin(b / dpr);
      d1 = c * da - a * s / dpr * db;
      d2 = s * da + a * c / dpr * db;
      break;
    }
    case zenta::Conversion::as_stored: d1 = da; break;
  }
}

// The coefficients of macromodel slot k moved by (dv1, dv2) of its stored values, as
// convert_branch_values converts them (not the line, whose group converts at once).
void slot_tangents(const BranchTable& t, int k, double dv1, double dv2, double w, double dpr,
                   std::vector<Tangent>& out) {
  const BranchRecord& b = t.slot[k];
  const zenta::CodeParts parts = zenta::decompose_code(b.type_code);
  double d1 = 0.0, d2 = 0.0;
  const bool as_base = (parts.kind == zenta::kTransformer && parts.position <= 1) ||
                       (parts.kind == zenta::kTransistor && parts.position <= 2) ||
                       (parts.kind == zenta::kAmplifier && parts.position <= 2) || parts.kind == zenta::kOrdinary;
  if (as_base) {
    const double b2 = parts.kind == zenta::kOrdinary ? b.value2 : 0.0;
    conversion_tangents(parts.base, b.value1, b2, w, dpr, dv1, parts.kind == zenta::kOrdinary ? dv2 : 0.0, d1, d2);
  } else if (parts.kind == zenta::kTransformer) {
    d1 = -dv1;
  } else if (parts.kind == zenta::kTransistor) {
    d1 = dv2;
  } else if (parts.kind == zenta::kAmplifier) {
    d1 = dv1;
    d2 = dv2;
  }
  if (d1 != 0.0) out.push_back({k, 0, d1});
  if (d2 != 0.0) out.push_back({k, 1, d2});
}

// How parameter p moves the coefficients: the derivative of entry's arithmetic (fill_group)
// and of the conversion.
void tangents_of(const BranchTable& t, const Parameter& p, double w, double dpr, std::vector<Tangent>& out) {
  out.clear();
  const int j0 = p.slot;
  const BranchRecord& b0 = t.slot[j0];
  const zenta::CodeParts parts = zenta::decompose_code(b0.type_code);
  auto value = [&](int pos, int which) { return which == 1 ? t.slot[j0 + pos].value1 : t.slot[j0 + pos].value2; };
  auto moved = [&](int pos, double dv1, double dv2) { slot_tangents(t, j0 + pos, dv1, dv2, w, dpr, out); };
  switch (parts.kind) {
    case zenta::kOrdinary:
      moved(0, p.value_index == 1 ? 1.0 : 0.0, p.value_index == 2 ? 1.0 : 0.0);
      return;
    case zenta::kTransformer: {
      // slot values: (1 - k^2) Lp, (1 - k^2) Lp / n^2, k / n, k n
      const double lp = value(0, 2), n = value(3, 2), k = value(2, 2);
      if (p.value_index == 1) {
        moved(0, 1.0 - k * k, 0.0);
        moved(1, (1.0 - k * k) / (n * n), 0.0);
      } else if (p.value_index == 2) {
        moved(1, -2.0 * (1.0 - k * k) * lp / (n * n * n), 0.0);
        moved(2, -k / (n * n), 0.0);
        moved(3, k, 0.0);
      } else {
        moved(0, -2.0 * k * lp, 0.0);
        moved(1, -2.0 * k * lp / (n * n), 0.0);
        moved(2, 1.0 / n, 0.0);
        moved(3, n, 0.0);
      }
      return;
    }
    case zenta::kLine: {
      const double velocity = value(0, 2) == 0.0 ? 0.75 : value(0, 2);
      const double length = value(1, 1), attenuation = value(2, 1);
      const double sh = t.coef[j0 + 1].coef1, ch = t.coef[j0 + 1].coef2;
      double d_alpha = 0.0;
      if (p.value_index == 1) out.push_back({j0, 0, 1.0});
      if (p.value_index == 2) out.push_back({j0, 1, -length * zenta::kLineRadiansPerInchHz / (velocity * velocity)});
      if (p.value_index == 3) {
        out.push_back({j0, 1, zenta::kLineRadiansPerInchHz / velocity});
        d_alpha = attenuation * zenta::kLineNepersPerInch;
      }
      if (p.value_index == 4) d_alpha = length * zenta::kLineNepersPerInch;
      if (d_alpha != 0.0) {
        out.push_back({j0 + 1, 0, ch * d_alpha});
        out.push_back({j0 + 1, 1, sh * d_alpha});
      }
      return;
    }
    case zenta::kTransistor: {
      // slot values: hie = hfe Vt / Ic, 1 / (2 pi fc hie), -hfe, and hoe as value 2
      const double hie = value(0, 1), cbe = value(1, 1);
      const double hfe = value(0, 2), fc = value(1, 2), ic = value(2, 2);
      if (p.value_index == 1) {
        moved(0, hie / hfe, 0.0);
        moved(1, -cbe / hfe, 0.0);
        moved(2, -1.0, 0.0);
      } else if (p.value_index == 2) {
        moved(1, -cbe / fc, 0.0);
      } else if (p.value_index == 3) {
        moved(0, -hie / ic, 0.0);
        moved(1, cbe / ic, 0.0);
      } else {
        moved(3, 0.0, 1.0);
      }
      return;
    }
    default: {
      // slot values: Rin, Rin, Rout, (gm, -1/fc), (-gm, 1/fc), gm = 10^(dB/20) / Rout
      const double fc = value(1, 2), rout = value(2, 1), gm = value(3, 1);
      if (p.value_index == 1) {
        const double dgm = gm * std::log(10.0) / 20.0;
        moved(3, dgm, 0.0);
        moved(4, -dgm, 0.0);
      } else if (p.value_index == 2) {
        moved(3, 0.0, 1.0 / (fc * fc));
        moved(4, 0.0, -1.0 / (fc * fc));
      } else if (p.value_index == 3) {
        moved(0, 1.0, 0.0);
        moved(1, 1.0, 0.0);
      } else {
        moved(2, 1.0, 0.0);
        moved(3, -gm / rout, 0.0);
        moved(4, gm / rout, 0.0);
      }
      return;
    }
  }
}

bool finite(Complex z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

// Whether rows and columns 1..n of a built table (its pattern known) equal its transpose
// bit for bit, an entry outside the pattern being +0: then A's reduction is also the one
// of A^T, whose pattern leaves out only updates that add m * 0.
bool bit_symmetric(const zenta::NodeMatrix& a, int n) {
  if (!a.pattern_known) return false;
  const std::uint64_t columns = (std::uint64_t{2} << n) - 2;
  auto bits_at = [&](const std::array<std::array<double, zenta::kMatrixColumns>, zenta::kMaxNodes + 1>& part, int r,
                     int c) {
    return (a.pattern[static_cast<std::size_t>(r)] >> c & 1) != 0 ? std::bit_cast<std::uint64_t>(part[r][c]) : 0;
  };
  for (int r = 1; r <= n; ++r) {
    for (std::uint64_t bits = a.pattern[static_cast<std::size_t>(r)] & columns; bits != 0; bits &= bits - 1) {
      const int c = std::countr_zero(bits);
      if (bits_at(a.re, r, c) != bits_at(a.re, c, r) || bits_at(a.im, r, c) != bits_at(a.im, c, r)) return false;
    }
  }
  return true;
}

// Two doubles in the lanes of one vector (SSE2 or NEON, or two scalars): each lane takes
// the operation of its scalar.
using Pair = double __attribute__((vector_size(16)));

// zt::quotient(a, b) split at its divisor: what depends on b alone, and the numerators
// of the two parts, which are then divided by d.
struct Divisor {
  int form = 0;  // 0: b is 0, 1: |re b| >= |im b|, 2: the other
  double r = 0.0, d = 0.0;
  double real_part(Complex a) const { return form == 1 ? a.real() + a.imag() * r : form == 2 ? a.real() * r + a.imag() : a.real(); }
  double imag_part(Complex a) const { return form == 1 ? a.imag() - a.real() * r : form == 2 ? a.imag() * r - a.real() : a.imag(); }
};

Divisor divisor_of(Complex b) {
  const double br = b.real(), bi = b.imag();
  if (br == 0.0 && bi == 0.0) return {0, 0.0, br};
  if (std::fabs(br) >= std::fabs(bi)) {
    const double r = bi / br;
    return {1, r, br + bi * r};
  }
  const double r = br / bi;
  return {2, r, bi + br * r};
}

// +0 for -0, so that a right-hand side suits solve_again_checked.
Complex no_negative_zero(Complex z) { return {z.real() + 0.0, z.imag() + 0.0}; }

// How lambda and mu are solved at a point.
enum class AdjointWay : unsigned char {
  same,        // A is its own transpose: substitutions on A's kept reduction
  factors,     // A's factors transposed, checked against A^T
  transposed,  // A^T written out and reduced, kept for mu
};

// A^T y = b (no -0 in b) by a reduction of the transpose of t.equations, kept in
// t.transposed with its copy in t.equations_t. False where no solve vouches for y.
bool reduce_transpose(SensitivityTables& t, int n, const zenta::NodeVector& b, zenta::NodeVector& y) {
  const std::size_t cols = static_cast<std::size_t>(n) + 1;
  // Every entry of rows 1..n written once, the transpose or +0: the last point's
  // reduction left its fill-in anywhere in them.
  zenta::NodeMatrix& at = t.transposed.table;
  at.pattern.fill(0);
  for (int c = 1; c <= n; ++c) {
    std::uint64_t row_pattern = 0;
    for (int r = 1; r <= n; ++r) {
      const bool nonzero = (t.equations.pattern[static_cast<std::size_t>(r)] >> c & 1) != 0;
      at.re[c][r] = nonzero ? t.equations.re[r][c] : 0.0;
      at.im[c][r] = nonzero ? t.equations.im[r][c] : 0.0;
      row_pattern |= static_cast<std::uint64_t>(nonzero) << r;
    }
    at.pattern[static_cast<std::size_t>(c)] = row_pattern;
    at.re[c][0] = at.im[c][0] = 0.0;
    std::fill(at.re[c].begin() + n + 1, at.re[c].end(), 0.0);
    std::fill(at.im[c].begin() + n + 1, at.im[c].end(), 0.0);
  }
  for (int r = 1; r <= n; ++r) {
    const Complex v = b[static_cast<std::size_t>(r)];
    if (v == Complex{}) continue;
    at.re[r][cols] = v.real();
    at.im[r][cols] = v.imag();
    at.pattern[static_cast<std::size_t>(r)] |= std::uint64_t{1} << cols;
  }
  at.pattern_known = true;
  zenta::keep_equations(at, n, t.equations_t);
  zenta::SolveCheck check = zenta::SolveCheck::kept;
  return zenta::solve_all_kept(t.equations_t, n, t.guard, t.transposed, y, check) &&
         check != zenta::SolveCheck::inaccurate;
}

}  // namespace

bool prepare_run(SensitivityRun& run, const BranchTable& table, int node_count, int node, bool impedance,
                 double two_pi, double degrees_per_radian) {
  run.table = &table;
  run.node_count = node_count;
  run.node = node;
  run.impedance = impedance;
  run.two_pi = two_pi;
  run.degrees_per_radian = degrees_per_radian;
  run.net = network_of(table, node_count, two_pi);
  run.parameters = list_parameters(table);
  run.tangents.assign(run.parameters.size(), {});
  for (std::size_t i = 0; i < run.parameters.size(); ++i)
    tangents_of(table, run.parameters[i], two_pi, degrees_per_radian, run.tangents[i]);
  return node_count >= 1 && node_count <= zenta::kMaxNodes && node >= 1 && node <= node_count;
}

std::unique_ptr<SensitivityTables> new_sensitivity_tables() { return std::make_unique<SensitivityTables>(); }

namespace {

// point_sensitivities, which sizes out.of: a point that comes out ok has written every
// field of every parameter's row.
void solve_point_sensitivities(const SensitivityRun& run, SensitivityTables& t, double f, PointSensitivities& out) {
  const int n = run.node_count, node = run.node;
  const Network& net = run.net;
  if (n < 1 || n > zenta::kMaxNodes || node < 1 || node > n) return;
  if (!t.planned) {
    if (!zenta::plan_equations(*run.table, n, t.plan)) return;
    t.planned = true;
  }
  // A and b as the circuit program builds them, x by its checked elimination.
  zenta::PointContext point;
  point.freq = f;
  point.inverse_freq = f != 0.0 ? 1.0 / f : 0.0;
  point.result_kind = run.impedance ? zenta::kImpedance : zenta::kResponse;
  point.node_of_solution = node;
  if (!zenta::build_equations(t.plan, *run.table, point, t.reduction.table)) return;
  zenta::keep_equations(t.reduction.table, n, t.equations);
  zenta::SolveCheck check = zenta::SolveCheck::kept;
  if (!zenta::solve_all_kept(t.equations, n, t.guard, t.reduction, t.x, check) || check == zenta::SolveCheck::inaccurate)
    return;

  // x' from A x' = -(dA/df) x, where dA/df exists; on a table that is its own transpose,
  // side by side with lambda (the same bits as each alone).
  bool delay = build_network_equations(net, f, run.impedance, node, true, t.derivative);
  if (delay) {
    const zenta::NodeMatrix& da = t.derivative;
    zenta::NodeVector& rhs = t.b;
    for (int r = 1; r <= n; ++r) rhs[static_cast<std::size_t>(r)] = {};
    for (int r = 1; r <= n; ++r) {
      Complex sum{};
      for (std::uint64_t bits = da.pattern[static_cast<std::size_t>(r)] & ((std::uint64_t{2} << n) - 2); bits != 0;
           bits &= bits - 1) {
        const int c = std::countr_zero(bits);
        sum += Complex{da.re[r][c], da.im[r][c]} * t.x[static_cast<std::size_t>(c)];
      }
      rhs[static_cast<std::size_t>(r)] = no_negative_zero(-sum);
    }
  }
  // lambda from A^T lambda = e_node. A network of passive branches alone gives a table
  // equal to its transpose bit for bit (each pair of entries takes the same admittances in
  // the same order): then A's own reduction, kept, serves lambda and mu by substitutions,
  // with the bits that reducing A^T would give (solve_again_checked gives what
  // solve_all_checked gives, and so does solve_all_kept). Any other table is solved by A's
  // factors transposed (U^T then L^T, checked against A^T), which saves the second
  // reduction; where that check cannot vouch, or a substitution fails where a reduction
  // would go on to row exchanges, the transpose is reduced and kept for mu.
  zenta::NodeVector& e = t.e;
  for (int r = 1; r <= n; ++r) e[static_cast<std::size_t>(r)] = {};
  e[static_cast<std::size_t>(node)] = 1.0;
  AdjointWay way = AdjointWay::transposed;
  bool dx_solved = false;
  if (bit_symmetric(t.equations, n)) {
    bool lambda_solved = false;
    if (delay) {
      std::array<zenta::SolveCheck, 2> checks{};
      std::array<bool, 2> solved{};
      zenta::solve_two_again_checked(t.equations, n, {&e, &t.b}, t.guard, t.reduction, {&t.lambda, &t.dx}, checks,
                                     solved);
      lambda_solved = solved[0];
      check = checks[0];
      delay = solved[1] && checks[1] != zenta::SolveCheck::inaccurate;
      dx_solved = true;
    } else {
      lambda_solved = zenta::solve_again_checked(t.equations, n, e, t.guard, t.reduction, t.lambda, check);
    }
    if (lambda_solved) {
      if (check == zenta::SolveCheck::inaccurate) return;
      way = AdjointWay::same;
    }
  } else if (zenta::solve_transposed_checked(t.equations, n, e, t.guard, t.reduction, t.lambda, check)) {
    way = AdjointWay::factors;
  }
  if (way == AdjointWay::transposed && !reduce_transpose(t, n, e, t.lambda)) return;
  const Complex v = t.x[static_cast<std::size_t>(node)];
  if (v == Complex{} || !finite(v)) return;
  out.v = v;

  if (delay && !dx_solved)
    delay = zenta::solve_again_checked(t.equations, n, t.b, t.guard, t.reduction, t.dx, check) &&
            check != zenta::SolveCheck::inaccurate;
  // mu from A^T mu = (dA/df)^T lambda.
  if (delay) {
    const zenta::NodeMatrix& da = t.derivative;
    zenta::NodeVector& rhs = t.b;
    for (int c = 1; c <= n; ++c) rhs[static_cast<std::size_t>(c)] = {};
    for (int r = 1; r <= n; ++r) {
      const Complex l = t.lambda[static_cast<std::size_t>(r)];
      for (std::uint64_t bits = da.pattern[static_cast<std::size_t>(r)] & ((std::uint64_t{2} << n) - 2); bits != 0;
           bits &= bits - 1) {
        const int c = std::countr_zero(bits);
        rhs[static_cast<std::size_t>(c)] += Complex{da.re[r][c], da.im[r][c]} * l;
      }
    }
    for (int c = 1; c <= n; ++c) rhs[static_cast<std::size_t>(c)] = no_negative_zero(rhs[static_cast<std::size_t>(c)]);
    if (way == AdjointWay::factors) {
      // Not vouched for by the factors: the transpose reduced for mu alone.
      if (!zenta::solve_transposed_checked(t.equations, n, rhs, t.guard, t.reduction, t.mu, check))
        delay = reduce_transpose(t, n, rhs, t.mu);
    } else {
      zenta::NodeMatrix& eq_t = way == AdjointWay::same ? t.equations : t.equations_t;
      zenta::KeptReduction& reduced_t = way == AdjointWay::same ? t.reduction : t.transposed;
      delay = zenta::solve_again_checked(eq_t, n, rhs, t.guard, reduced_t, t.mu, check) &&
              check != zenta::SolveCheck::inaccurate;
    }
  }
  const Complex vf = delay ? t.dx[static_cast<std::size_t>(node)] : Complex{};
  if (delay) {
    out.dv_df = vf;
    out.delay = -std::imag(zt::quotient(vf, v)) / run.two_pi;
    delay = std::isfinite(out.delay);
  }

  // dV/dcoef and dV'/dcoef of every coefficient, slot by slot.
  const std::size_t slots = net.slot.size();
  t.values.resize(1);
  t.grad.assign(slots, {});
  t.grad_f.assign(slots, {});
  auto at_node = [](const zenta::NodeVector& x, int k) { return k == 0 ? Complex{} : x[static_cast<std::size_t>(k)]; };
  for (std::size_t j = 1; j < slots; ++j) {
    SlotValue& sv = t.values[0];  // one slot's at a time: what stays in the cache
    if (!slot_value(net, static_cast<int>(j), f, run.impedance, sv)) return;
    if (sv.stamp == Stamp::none) continue;
    if (!sv.has_df) delay = false;
    const SolverSlot& s = net.slot[j];
    Complex X{}, Xf{}, L{}, M{};
    if (sv.stamp == Stamp::controlled) {
      const SolverSlot& c = net.slot[static_cast<std::size_t>(s.status)];
      X = at_node(t.x, c.plus) - at_node(t.x, c.minus);
      if (delay) Xf = at_node(t.dx, c.plus) - at_node(t.dx, c.minus);
      L = at_node(t.lambda, s.minus) - at_node(t.lambda, s.plus);
      if (delay) M = at_node(t.mu, s.minus) - at_node(t.mu, s.plus);
    } else {
      X = at_node(t.x, s.plus) - at_node(t.x, s.minus);
      if (delay) Xf = at_node(t.dx, s.plus) - at_node(t.dx, s.minus);
      L = at_node(t.lambda, s.plus) - at_node(t.lambda, s.minus);
      if (delay) M = at_node(t.mu, s.plus) - at_node(t.mu, s.minus);
    }
    for (int k = 0; k < sv.partial_count; ++k) {
      const Partial& p = sv.partial[static_cast<std::size_t>(k)];
      std::array<Complex, 2>& g = t.grad[static_cast<std::size_t>(p.slot)];
      std::array<Complex, 2>& gf = t.grad_f[static_cast<std::size_t>(p.slot)];
      if (sv.stamp == Stamp::source) {
        // b_p: +dI into plus, -dI into minus.
        g[static_cast<std::size_t>(p.which)] += p.dy * L;
        if (delay) gf[static_cast<std::size_t>(p.which)] -= p.dy * M;
      } else {
        g[static_cast<std::size_t>(p.which)] -= p.dy * X * L;
        if (delay) gf[static_cast<std::size_t>(p.which)] += -(p.dy * Xf * L + p.dyf * X * L) + p.dy * X * M;
      }
    }
  }
  out.has_delay = delay;
  out.ok = true;

  // The quotients by V and V^2 with zt::quotient's operations, their divisor's part worked
  // out once a point; of the delay's two only the imaginary parts, and each pair of
  // divisions in the two lanes of one vector: the same bits as the quotients one by one.
  const Divisor by_v = divisor_of(v), by_v2 = divisor_of(v * v);
  const Pair v_lanes{by_v.d, by_v.d}, delay_lanes{by_v.d, by_v2.d};
  for (std::size_t i = 0; i < run.parameters.size(); ++i) {
    Complex dv{}, dvf{};
    for (const Tangent& tg : run.tangents[i]) {
      dv += tg.d * t.grad[static_cast<std::size_t>(tg.slot)][static_cast<std::size_t>(tg.which)];
      dvf += tg.d * t.grad_f[static_cast<std::size_t>(tg.slot)][static_cast<std::size_t>(tg.which)];
    }
    const Parameter& p = run.parameters[i];
    const double scale = p.per_degree ? 1.0 : p.value;
    const Pair r = Pair{by_v.real_part(dv), by_v.imag_part(dv)} / v_lanes;  // dV / V
    Sensitivity& s = out.of[i];
    s.dv = dv;
    s.s_mag = r[0] * scale;
    s.dphase_deg = r[1] * scale * run.degrees_per_radian;
    s.ddelay_s = NAN;
    if (delay) {
      // Im(dV' / V) and Im(V' dV / V^2)
      const Pair q = Pair{by_v.imag_part(dvf), by_v2.imag_part(vf * dv)} / delay_lanes;
      s.ddelay_s = -(q[0] - q[1]) / run.two_pi * scale;
    }
  }
}

}  // namespace

void point_sensitivities(const SensitivityRun& run, SensitivityTables& t, double f, PointSensitivities& out) {
  out.ok = false;
  out.has_delay = false;
  out.delay = NAN;
  out.of.resize(run.parameters.size());
  solve_point_sensitivities(run, t, f, out);
  if (!out.ok) out.of.assign(run.parameters.size(), Sensitivity{});
}

}  // namespace za
