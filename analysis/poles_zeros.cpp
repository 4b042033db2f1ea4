// The pencil of a rational circuit, its generalized eigenvalues by the QZ algorithm (Eigen's
// real generalized eigensolver), and the response rebuilt from them.
#include "analysis/poles_zeros.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include <Eigen/Eigenvalues>

#include "circuit/branch_types.h"

namespace za {

namespace {

using zenta::kAmplifier, zenta::kGms, zenta::kLine, zenta::kOrdinary;
using zenta::point_rule_of;

// One unknown's share of a branch current: (g + p c) x[unknown].
struct Term {
  int unknown = -1;
  double g = 0.0, c = 0.0;
};
struct Current {
  int count = 0;
  std::array<Term, 3> term;
  void add(int unknown, double g, double c) {
    if (unknown >= 0) term[static_cast<std::size_t>(count++)] = {unknown, g, c};
  }
};

// The slot's rule needs a current unknown of its own: an inductor, a series pair, an
// amplifier's pole.
bool needs_current(const SolverSlot& b) {
  if (b.kind == kLine) return false;
  const int rule = point_rule_of(b.base);
  if (b.kind == kAmplifier) return rule == zenta::kControlledRule;
  return rule == zenta::kOverF || rule == zenta::kSrlRule || rule == zenta::kSrcRule;
}

struct Builder {
  const Network& net;
  Pencil& pen;
  std::vector<int> current;  // unknown of each slot's own current, -1 for none
  int n = 0;

  double& g(int r, int c) { return pen.g[static_cast<std::size_t>(c) * pen.size + r]; }
  double& cc(int r, int c) { return pen.c[static_cast<std::size_t>(c) * pen.size + r]; }
  static int node_unknown(int node) { return node - 1; }  // -1 for the reference node

  // The current from plus to minus of passive slot j, as passive_value forms its
  // admittance times its voltage (network_rules.cpp); false for an irrational rule.
  bool passive_current(int j, Current& i) {
    const SolverSlot& b = net.slot[static_cast<std::size_t>(j)];
    const int p = node_unknown(b.plus), m = node_unknown(b.minus);
    auto across = [&](double gv, double cv) {
      i.add(p, gv, cv);
      i.add(m, -gv, -cv);
    };
    if (b.kind == kLine) return false;
    if (b.kind == kAmplifier) {
      if (b.position <= 2) across(b.coef1, 0.0);
      return b.coef2 == 0.0 || b.position > 2;
    }
    switch (point_rule_of(b.base)) {
      case zenta::kAsStored:  // a complex constant has no real pencil
        across(b.coef1, 0.0);
        return b.coef2 == 0.0;
      case zenta::kTimesF: across(b.coef1, b.coef2); return true;
      case zenta::kOverF:
        across(b.coef1, 0.0);
        i.add(current[static_cast<std::size_t>(j)], 1.0, 0.0);
        return true;
      case zenta::kSrlRule:
      case zenta::kSrcRule: i.add(current[static_cast<std::size_t>(j)], 1.0, 0.0); return true;
      case zenta::kLqRule:
      case zenta::kCqRule: return false;
      default: return true;
    }
  }

  // The row of slot j's own current unknown k.
  void current_row(int j, int k) {
    const SolverSlot& b = net.slot[static_cast<std::size_t>(j)];
    const int rule = point_rule_of(b.base);
    const double c2 = b.coef2;
    auto voltage = [&](int row_unknown, int plus, int minus, double gv, double cv) {
      const int p = node_unknown(plus), m = node_unknown(minus);
      if (p >= 0) { g(row_unknown, p) += gv; cc(row_unknown, p) += cv; }
      if (m >= 0) { g(row_unknown, m) -= gv; cc(row_unknown, m) -= cv; }
    };
    if (b.kind == kAmplifier) {
      // u (1 + |c2| p) = g Vc
      const SolverSlot& c = net.slot[static_cast<std::size_t>(b.status)];
      g(k, k) = 1.0;
      cc(k, k) = std::fabs(c2);
      voltage(k, c.plus, c.minus, -b.coef1, 0.0);
      return;
    }
    if (rule == zenta::kOverF) {
      // y = g - c2 / p: i c2... written as V + p i / c2 = 0
      voltage(k, b.plus, b.minus, 1.0, 0.0);
      cc(k, k) = 1.0 / c2;
    } else if (rule == zenta::kSrlRule) {
      // i (g - c2 p) = V
      voltage(k, b.plus, b.minus, 1.0, 0.0);
      g(k, k) = -b.coef1;
      cc(k, k) = c2;
    } else {
      // SRC: i (1 + g c2 p) = c2 p V, over c2
      voltage(k, b.plus, b.minus, 0.0, -1.0);
      g(k, k) = 1.0 / c2;
      cc(k, k) = b.coef1;
    }
  }

  // KCL of a current i leaving node `from` and entering node `to`, times `factor`.
  void stamp(const Current& i, int from, int to, double factor) {
    for (int t = 0; t < i.count; ++t) {
      const Term& term = i.term[static_cast<std::size_t>(t)];
      const int f = node_unknown(from), o = node_unknown(to);
      if (f >= 0) { g(f, term.unknown) += factor * term.g; cc(f, term.unknown) += factor * term.c; }
      if (o >= 0) { g(o, term.unknown) -= factor * term.g; cc(o, term.unknown) -= factor * term.c; }
    }
  }
};

}  // namespace

PzStatus build_pencil(const Network& net, bool impedance, int node, Pencil& pen, int& refused) {
  const int n = net.node_count;
  refused = 0;
  const int slots = static_cast<int>(net.slot.size());
  std::vector<bool> used(static_cast<std::size_t>(slots), false);
  for (int j = 1; j < slots; ++j) {
    const SolverSlot& b = net.slot[static_cast<std::size_t>(j)];
    if (!b.takes_part) continue;
    used[static_cast<std::size_t>(j)] = true;
    // A current-controlled source reads its controller's current.
    if (b.kind == kOrdinary && point_rule_of(b.base) == zenta::kControlledRule && b.base != kGms && b.status > 0 &&
        b.status < slots)
      used[static_cast<std::size_t>(b.status)] = true;
  }
  pen = Pencil{};
  std::vector<int> current(static_cast<std::size_t>(slots), -1);
  int size = n;
  for (int j = 1; j < slots; ++j) {
    const SolverSlot& b = net.slot[static_cast<std::size_t>(j)];
    if (!used[static_cast<std::size_t>(j)]) continue;
    const int rule = point_rule_of(b.base);
    if (b.kind == kLine || rule == zenta::kLqRule || rule == zenta::kCqRule) {
      refused = j;
      return PzStatus::irrational;
    }
    if (needs_current(b)) current[static_cast<std::size_t>(j)] = size++;
  }
  pen.size = size;
  pen.output = node - 1;
  pen.g.assign(static_cast<std::size_t>(size) * size, 0.0);
  pen.c.assign(static_cast<std::size_t>(size) * size, 0.0);
  pen.b.assign(static_cast<std::size_t>(size), Complex{});
  Builder bld{net, pen, current, n};
  for (int j = 1; j < slots; ++j) {
    const SolverSlot& b = net.slot[static_cast<std::size_t>(j)];
    const int k = current[static_cast<std::size_t>(j)];
    if (k >= 0) bld.current_row(j, k);
    if (!b.takes_part) continue;
    const int rule = point_rule_of(b.base);
    if (b.kind == kOrdinary && (rule == zenta::kSignalRule || rule == zenta::kDirectRule)) {
      // A direct current is a 0 Hz rule: set aside with the others.
      if (impedance || rule == zenta::kDirectRule) continue;
      if (b.plus > 0) pen.b[static_cast<std::size_t>(b.plus - 1)] += Complex{b.coef1, b.coef2};
      if (b.minus > 0) pen.b[static_cast<std::size_t>(b.minus - 1)] -= Complex{b.coef1, b.coef2};
      continue;
    }
    Current i;
    if (rule == zenta::kControlledRule) {
      const SolverSlot& c = net.slot[static_cast<std::size_t>(b.status)];
      if (b.kind == kAmplifier) {
        i.add(k, 1.0, 0.0);
      } else if (b.base == kGms) {
        if (b.coef2 != 0.0) {
          refused = j;
          return PzStatus::irrational;
        }
        i.add(Builder::node_unknown(c.plus), b.coef1, 0.0);
        i.add(Builder::node_unknown(c.minus), -b.coef1, 0.0);
      } else {
        Current ic;
        if (!bld.passive_current(b.status, ic)) {
          refused = b.status;
          return PzStatus::irrational;
        }
        for (int t = 0; t < ic.count; ++t) {
          const Term& term = ic.term[static_cast<std::size_t>(t)];
          i.add(term.unknown, b.coef1 * term.g, b.coef1 * term.c);
        }
      }
      // The controlled current flows from minus to plus: it leaves minus.
      bld.stamp(i, b.minus, b.plus, 1.0);
      continue;
    }
    if (!bld.passive_current(j, i)) {
      refused = j;
      return PzStatus::irrational;
    }
    bld.stamp(i, b.plus, b.minus, 1.0);
  }
  if (impedance) {
    if (node < 1 || node > n) return PzStatus::no_source;
    pen.b[static_cast<std::size_t>(node - 1)] = 1.0;
  }
  // b = phase x a real vector, or the transfer has no single pencil.
  double largest = 0.0;
  for (const Complex& v : pen.b) largest = std::max(largest, std::abs(v));
  if (largest == 0.0) return PzStatus::no_source;
  for (const Complex& v : pen.b)
    if (std::abs(v) == largest) {
      pen.phase = v / largest;
      break;
    }
  for (const Complex& v : pen.b)
    if (std::fabs((v * std::conj(pen.phase)).imag()) > 1.0E-12 * largest) return PzStatus::phases;
  return PzStatus::ok;
}

bool pencil_response(const Pencil& pen, double f, Complex& v) {
  const int n = pen.size;
  const auto un = static_cast<std::size_t>(n);
  std::vector<Complex> a(un * un), x(pen.b);
  const Complex p{0.0, f};
  for (std::size_t c = 0; c < un; ++c)
    for (std::size_t r = 0; r < un; ++r) a[r * un + c] = pen.g[c * un + r] + p * pen.c[c * un + r];
  for (std::size_t k = 0; k < un; ++k) {
    std::size_t best = k;
    for (std::size_t r = k + 1; r < un; ++r)
      if (std::abs(a[r * un + k]) > std::abs(a[best * un + k])) best = r;
    if (a[best * un + k] == Complex{}) return false;
    if (best != k) {
      for (std::size_t c = 0; c < un; ++c) std::swap(a[k * un + c], a[best * un + c]);
      std::swap(x[k], x[best]);
    }
    for (std::size_t r = k + 1; r < un; ++r) {
      const Complex m = a[r * un + k] / a[k * un + k];
      if (m == Complex{}) continue;
      for (std::size_t c = k; c < un; ++c) a[r * un + c] -= m * a[k * un + c];
      x[r] -= m * x[k];
    }
  }
  for (std::size_t k = un; k-- > 0;) {
    Complex s = x[k];
    for (std::size_t c = k + 1; c < un; ++c) s -= a[k * un + c] * x[c];
    x[k] = s / a[k * un + k];
  }
  if (pen.output < 0 || pen.output >= n) return false;
  v = x[static_cast<std::size_t>(pen.output)];
  return std::isfinite(v.real()) && std::isfinite(v.imag());
}

namespace {

double frobenius(const std::vector<double>& m) {
  double s = 0.0;
  for (double v : m) s += v * v;
  return std::sqrt(s);
}

// The finite generalized eigenvalues p of (a + p b) = 0, that is of (a, -b). The pencil is
// scaled first, by powers of 2 so that no rounding enters: p = sigma q with sigma =
// ||a|| / ||b||, then rows and columns to a largest entry near 1.
PzStatus finite_eigenvalues(int n, std::vector<double> a, std::vector<double> b, std::vector<Complex>& out,
                            int& infinite) {
  out.clear();
  infinite = 0;
  if (n == 0) return PzStatus::ok;
  const auto un = static_cast<std::size_t>(n);
  const double na = frobenius(a), nb = frobenius(b);
  if (nb == 0.0) {
    infinite = n;
    return na == 0.0 ? PzStatus::singular : PzStatus::ok;
  }
  const double sigma = std::ldexp(1.0, std::ilogb(na > 0.0 ? na / nb : 1.0));
  for (double& v : b) v *= -sigma;
  for (int sweep = 0; sweep < 4; ++sweep) {
    for (std::size_t r = 0; r < un; ++r) {
      double m = 0.0;
      for (std::size_t c = 0; c < un; ++c) m = std::max({m, std::fabs(a[c * un + r]), std::fabs(b[c * un + r])});
      if (m == 0.0) continue;
      const int e = -std::ilogb(m);
      for (std::size_t c = 0; c < un; ++c) {
        a[c * un + r] = std::ldexp(a[c * un + r], e);
        b[c * un + r] = std::ldexp(b[c * un + r], e);
      }
    }
    for (std::size_t c = 0; c < un; ++c) {
      double m = 0.0;
      for (std::size_t r = 0; r < un; ++r) m = std::max({m, std::fabs(a[c * un + r]), std::fabs(b[c * un + r])});
      if (m == 0.0) continue;
      const int e = -std::ilogb(m);
      for (std::size_t r = 0; r < un; ++r) {
        a[c * un + r] = std::ldexp(a[c * un + r], e);
        b[c * un + r] = std::ldexp(b[c * un + r], e);
      }
    }
  }
  const double scaled_a = frobenius(a), scaled_b = frobenius(b);
  // QZ on the real pencil: eigenvalues alpha / beta, beta real. Eigen, header-only, rather
  // than LAPACK: no Fortran runtime in the static programs, the same code on every target.
  const Eigen::Map<const Eigen::MatrixXd> pa(a.data(), n, n), pb(b.data(), n, n);
  Eigen::GeneralizedEigenSolver<Eigen::MatrixXd> qz(pa, pb, false);
  if (qz.info() != Eigen::Success) return PzStatus::failed;
  std::vector<double> ar(un), ai(un), be(un);
  for (std::size_t k = 0; k < un; ++k) {
    const auto idx = static_cast<Eigen::Index>(k);
    ar[k] = qz.alphas()(idx).real();
    ai[k] = qz.alphas()(idx).imag();
    be[k] = qz.betas()(idx);
  }
  const double tol = kInfiniteTolerance * n;
  for (std::size_t k = 0; k < un; ++k) {
    const double alpha = std::hypot(ar[k], ai[k]);
    const bool beta_small = std::fabs(be[k]) <= tol * scaled_b;
    // alpha and beta both at rounding: det(a + p b) vanishes for every p.
    if (beta_small && alpha <= tol * scaled_a) return PzStatus::singular;
    if (beta_small) {
      ++infinite;
      continue;
    }
    out.push_back(Complex{ar[k], ai[k]} / be[k] * sigma);
  }
  return PzStatus::ok;
}

// prod(x - z) / prod(x - p), alternating so that neither side overflows alone.
Complex root_ratio(const std::vector<Complex>& zeros, const std::vector<Complex>& poles, Complex x) {
  Complex r{1.0, 0.0};
  const std::size_t most = std::max(zeros.size(), poles.size());
  for (std::size_t k = 0; k < most; ++k) {
    if (k < zeros.size()) r *= x - zeros[k];
    if (k < poles.size()) r /= x - poles[k];
  }
  return r;
}

void by_size(std::vector<Complex>& v) {
  std::sort(v.begin(), v.end(), [](Complex a, Complex b) {
    if (std::abs(a) != std::abs(b)) return std::abs(a) < std::abs(b);
    return a.imag() < b.imag();
  });
}

}  // namespace

PoleZeros poles_and_zeros(const Network& net, bool impedance, int node) {
  PoleZeros out;
  Pencil pen;
  out.status = build_pencil(net, impedance, node, pen, out.slot);
  if (out.status != PzStatus::ok) return out;
  const int n = pen.size;
  const auto un = static_cast<std::size_t>(n);
  std::vector<Complex> poles, zeros;
  out.status = finite_eigenvalues(n, pen.g, pen.c, poles, out.infinite_poles);
  if (out.status != PzStatus::ok) return out;
  // The bordered pencil [G + pC, b; e', 0]: its determinant is -e' adj(G + pC) b.
  const int m = n + 1;
  const auto um = static_cast<std::size_t>(m);
  std::vector<double> bg(um * um, 0.0), bc(um * um, 0.0);
  for (std::size_t c = 0; c < un; ++c)
    for (std::size_t r = 0; r < un; ++r) {
      bg[c * um + r] = pen.g[c * un + r];
      bc[c * um + r] = pen.c[c * un + r];
    }
  for (std::size_t r = 0; r < un; ++r) bg[un * um + r] = (pen.b[r] * std::conj(pen.phase)).real();
  bg[static_cast<std::size_t>(pen.output) * um + un] = 1.0;
  out.status = finite_eigenvalues(m, bg, bc, zeros, out.infinite_zeros);
  if (out.status == PzStatus::singular) out.status = PzStatus::no_source;
  if (out.status != PzStatus::ok) return out;
  // Cancel each zero against the nearest pole within the tolerance.
  std::vector<bool> gone(poles.size(), false);
  std::vector<Complex> kept_zeros;
  for (const Complex& z : zeros) {
    std::size_t best = poles.size();
    double distance = 0.0;
    for (std::size_t k = 0; k < poles.size(); ++k) {
      if (gone[k]) continue;
      const double d = std::abs(poles[k] - z);
      if (best == poles.size() || d < distance) best = k, distance = d;
    }
    if (best < poles.size() && distance <= kCancelTolerance * std::max(std::abs(z), std::abs(poles[best]))) {
      gone[best] = true;
      out.cancelled.push_back(poles[best] * net.two_pi);
      out.cancelled_zero.push_back(z * net.two_pi);
    } else {
      kept_zeros.push_back(z);
    }
  }
  std::vector<Complex> kept_poles;
  for (std::size_t k = 0; k < poles.size(); ++k)
    if (!gone[k]) kept_poles.push_back(poles[k]);
  // K from the pencil's own response at the frequency farthest, relatively, from every root.
  double geometric = 0.0;
  int counted = 0;
  for (const Complex& r : kept_poles)
    if (std::abs(r) > 0.0) geometric += std::log(std::abs(r)), ++counted;
  const double centre = counted > 0 ? std::exp(geometric / counted) : 1.0;
  double best_f = centre, best_margin = -1.0;
  for (double factor : {1.0, 0.7, 1.4, 0.5, 2.0, 0.3, 3.0, 0.1, 10.0}) {
    const double f = centre * factor;
    double margin = 1.0E300;
    for (const auto* list : {&kept_poles, &kept_zeros})
      for (const Complex& r : *list) margin = std::min(margin, std::abs(Complex{0.0, f} - r) / std::max(std::abs(r), f));
    if (margin > best_margin) best_margin = margin, best_f = f;
  }
  Complex h;
  if (!pencil_response(pen, best_f, h)) {
    out.status = PzStatus::singular;
    return out;
  }
  const Complex k_p = h / root_ratio(kept_zeros, kept_poles, Complex{0.0, best_f});
  // In s = 2 pi p every factor (p - r) is (s - 2 pi r) / 2 pi.
  const double power = static_cast<double>(kept_poles.size()) - static_cast<double>(kept_zeros.size());
  out.gain = k_p * std::pow(net.two_pi, power);
  // A real source vector gives a real K; its imaginary part is rounding.
  if (pen.phase == Complex{1.0, 0.0} || pen.phase == Complex{-1.0, 0.0}) out.gain = {out.gain.real(), 0.0};
  for (Complex& r : kept_poles) r *= net.two_pi;
  for (Complex& r : kept_zeros) r *= net.two_pi;
  by_size(kept_poles);
  by_size(kept_zeros);
  out.poles = std::move(kept_poles);
  out.zeros = std::move(kept_zeros);
  return out;
}

Complex rebuilt_response(const PoleZeros& pz, double two_pi, double f) {
  return pz.gain * root_ratio(pz.zeros, pz.poles, Complex{0.0, two_pi * f});
}

double root_f0(Complex s, double two_pi) { return std::abs(s) / two_pi; }
double root_q(Complex s) { return s.real() != 0.0 ? std::abs(s) / (-2.0 * s.real()) : HUGE_VAL; }

}  // namespace za
