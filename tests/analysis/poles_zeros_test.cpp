// The pencil of every rational branch type against the suite's own solve, and the poles and
// zeros of QZ against closed forms: RC, RLC, Butterworth and Chebyshev ladders of orders 1
// to 15, the macromodels against their rebuilt response, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

#include "analysis/poles_zeros.h"
#include "circuit/network.h"
#include "tests/circuit/test_circuit.h"

namespace {

using Complex = std::complex<double>;
using zenta_test::kTwoPi;
constexpr double kPi = 3.141592653589793;

// V(node) at f by the suite's equations and solve.
Complex suite_solve(const zenta::BranchTable& table, int nodes, int node, bool impedance, double f) {
  zenta::PointContext point;
  point.freq = f;
  point.inverse_freq = 1.0 / f;
  point.result_kind = impedance ? 2 : 1;
  point.node_of_solution = node;
  auto m = std::make_unique<zenta::NodeMatrix>();
  double magnitude = 0.0, phase = 0.0;
  if (!zenta::build_equations(table, nodes, point, *m) ||
      !zenta::solve_point(*m, nodes, node, f, kPi / 2.0, magnitude, phase))
    return Complex{NAN, NAN};
  return std::polar(magnitude, phase);
}

za::Network network(const zenta_test::Circuit& c) { return za::network_of(c.table, c.nodes, kTwoPi); }

// Every rational type in one circuit: R, C, L, SRL, SRC, PRC, PRL, a source with a phase, GMS,
// HFS on an R, a C, an L and an SRL, the transformer, the transistor and the op-amp.
zenta_test::Circuit every_rational_type() {
  zenta_test::Circuit c;
  c.add(zenta::kSig, 0, 1, 1e-3, 30.0);
  const int r1 = c.add(zenta::kRes, 1, 0, 1e3);
  const int c1 = c.add(zenta::kCap, 1, 2, 1e-8);
  const int l1 = c.add(zenta::kInd, 2, 0, 1e-3);
  const int rl = c.add(zenta::kSrl, 2, 3, 10.0, 2e-3);
  c.add(zenta::kSrc, 3, 0, 50.0, 1e-7);
  c.add(zenta::kPrc, 3, 4, 2e3, 1e-9);
  c.add(zenta::kPrl, 4, 0, 5e2, 5e-3);
  c.add(zenta::kGms, 5, 0, 1e-4, 0.0, r1);
  c.add(zenta::kHfs, 5, 0, 0.3, 0.0, c1);
  c.add(zenta::kHfs, 4, 0, 0.2, 0.0, l1);
  c.add(zenta::kHfs, 5, 4, 0.1, 0.0, rl);
  c.add(zenta::kRes, 5, 0, 3e3);
  c.transformer(5, 0, 0, 6, 1e-3, 2.0, 0.9);
  c.add(zenta::kRes, 6, 0, 100.0);
  c.add(zenta::kCap, 6, 7, 1e-7);
  c.add(zenta::kRes, 7, 0, 1e4);
  c.transistor(7, 0, 8, 120.0, 3e6, 1e-3, 1e-5);
  c.add(zenta::kRes, 8, 0, 4.7e3);
  c.add(zenta::kRes, 8, 9, 1e4);
  c.amplifier(0, 9, 10, 0, 100.0, 10.0, 1e6, 75.0);
  c.add(zenta::kRes, 9, 10, 1e5);
  c.add(zenta::kCap, 10, 0, 1e-10);
  c.convert();
  return c;
}

// (G + j f C) solved at random frequencies equals the suite's solve at every node, for the
// response and for the impedance.
TEST(PoleZeroPencil, EveryRationalTypeSolvesAsTheSuite) {
  const zenta_test::Circuit c = every_rational_type();
  const za::Network net = network(c);
  std::mt19937_64 random(20240611);
  std::uniform_real_distribution<double> decade(0.0, 7.0);
  for (const bool impedance : {false, true})
    for (int node = 1; node <= c.nodes; ++node) {
      za::Pencil pen;
      int slot = 0;
      ASSERT_EQ(za::build_pencil(net, impedance, node, pen, slot), za::PzStatus::ok);
      for (int k = 0; k < 6; ++k) {
        const double f = std::pow(10.0, decade(random));
        const Complex want = suite_solve(c.table, c.nodes, node, impedance, f);
        // The suite eliminates without row exchanges: a small voltage beside large ones
        // carries their rounding, so the bound is relative to the largest.
        double largest = 0.0;
        for (int k2 = 1; k2 <= c.nodes; ++k2) largest = std::max(largest, std::abs(suite_solve(c.table, c.nodes, k2, impedance, f)));
        Complex got;
        ASSERT_TRUE(za::pencil_response(pen, f, got));
        EXPECT_LT(std::abs(got - want), 1e-12 * largest) << "node " << node << " at " << f << " Hz";
      }
    }
}

// Each computed root beside its own expected one, |s - want| <= tol |want|, one for one.
void expect_roots(std::vector<Complex> got, std::vector<Complex> want, double tol) {
  ASSERT_EQ(got.size(), want.size());
  for (const Complex& w : want) {
    auto best = std::min_element(got.begin(), got.end(),
                                 [&](Complex a, Complex b) { return std::abs(a - w) < std::abs(b - w); });
    EXPECT_LE(std::abs(*best - w), tol * std::abs(w)) << *best << " want " << w;
    got.erase(best);
  }
}

// Worst |rebuilt - suite| / |suite| over a span of frequencies.
double worst_residual(const zenta_test::Circuit& c, const za::PoleZeros& pz, int node, bool impedance, double from,
                      double to) {
  double worst = 0.0;
  for (int k = 0; k <= 60; ++k) {
    const double f = from * std::pow(to / from, k / 60.0);
    const Complex want = suite_solve(c.table, c.nodes, node, impedance, f);
    worst = std::max(worst, std::abs(za::rebuilt_response(pz, kTwoPi, f) - want) / std::abs(want));
  }
  return worst;
}

// A current source into R || C: V = R / (1 + s R C), one pole at -1/RC, K = 1/C; the impedance
// of a series RLC to ground: Z = (L s^2 + R s + 1/C) / s, zeros of L s^2 + R s + 1/C, a pole at 0.
TEST(PoleZeroQz, RcAndRlcClosedForms) {
  {
    zenta_test::Circuit c;
    const double r = 1.5e3, cap = 2.2e-8;
    c.add(zenta::kSig, 1, 0, 1.0, 0.0);
    c.add(zenta::kRes, 1, 0, r);
    c.add(zenta::kCap, 1, 0, cap);
    c.convert();
    const za::PoleZeros pz = za::poles_and_zeros(network(c), false, 1);
    ASSERT_EQ(pz.status, za::PzStatus::ok);
    expect_roots(pz.poles, {-1.0 / (r * cap)}, 1e-13);
    EXPECT_TRUE(pz.zeros.empty());
    EXPECT_NEAR(pz.gain.real(), 1.0 / cap, 1e-12 / cap);
    EXPECT_EQ(pz.gain.imag(), 0.0);
  }
  {
    zenta_test::Circuit c;
    const double r = 20.0, l = 1e-3, cap = 1e-7;
    c.add(zenta::kRes, 1, 2, r);
    c.add(zenta::kInd, 2, 3, l);
    c.add(zenta::kCap, 3, 0, cap);
    c.convert();
    const za::PoleZeros pz = za::poles_and_zeros(network(c), true, 1);
    ASSERT_EQ(pz.status, za::PzStatus::ok);
    const Complex d = std::sqrt(Complex{r * r - 4.0 * l / cap, 0.0});
    expect_roots(pz.zeros, {(-r + d) / (2.0 * l), (-r - d) / (2.0 * l)}, 1e-12);
    ASSERT_EQ(pz.poles.size(), 1u);
    EXPECT_LT(std::abs(pz.poles[0]), 1e-9);
    EXPECT_NEAR(pz.gain.real(), l, 1e-12 * l);
    EXPECT_LT(worst_residual(c, pz, 1, true, 10.0, 1e7), 1e-9);
  }
}

// A doubly terminated ladder driven by a current source into its source resistance: shunt
// capacitors g1, g3, ... and series inductors g2, g4, ..., scaled to `r` ohms and `w` rad/s.
zenta_test::Circuit ladder(const std::vector<double>& g, double rs, double rl, double r, double w) {
  zenta_test::Circuit c;
  c.add(zenta::kSig, 0, 1, 1.0, 0.0);
  c.add(zenta::kRes, 1, 0, rs * r);
  int node = 1;
  for (std::size_t k = 0; k < g.size(); ++k) {
    if (k % 2 == 0) {
      c.add(zenta::kCap, node, 0, g[k] / (r * w));
    } else {
      c.add(zenta::kInd, node, node + 1, g[k] * r / w);
      ++node;
    }
  }
  c.add(zenta::kRes, node, 0, rl * r);
  c.convert();
  return c;
}

TEST(PoleZeroQz, ButterworthAndChebyshevLaddersOfOrders1To15) {
  struct Case {
    bool chebyshev;
    double ripple_db, r, w;
    double tol;  // relative, of each pole
  };
  // Scaled to 1 kOhm and 1 kHz, each element value carries its own rounding, and orders 14
  // and 15 move their poles by up to 3.5E-9 relative (the normalized values: below 1E-9).
  for (const Case& cs : {Case{false, 0.0, 1.0, 1.0, 1e-9}, Case{false, 0.0, 1e3, kTwoPi * 1e3, 1e-8},
                         Case{true, 0.5, 1.0, 1.0, 1e-9}, Case{true, 0.1, 50.0, kTwoPi * 1e6, 1e-9}})
    for (int n = 1; n <= 15; ++n) {
      SCOPED_TRACE((cs.chebyshev ? "Chebyshev " : "Butterworth ") + std::to_string(n) + " at " + std::to_string(cs.w));
      std::vector<double> g(static_cast<std::size_t>(n));
      std::vector<Complex> want;
      double rl = 1.0;
      if (!cs.chebyshev) {
        for (int k = 1; k <= n; ++k) {
          g[static_cast<std::size_t>(k - 1)] = 2.0 * std::sin((2 * k - 1) * kPi / (2 * n));
          want.push_back(cs.w * std::exp(Complex{0.0, kPi * (2 * k + n - 1) / (2 * n)}));
        }
      } else {
        // The element values of the equal-ripple ladder (their recursion in a_k, b_k) and its
        // poles -sinh v sin t_k + j cosh v cos t_k with v = beta / 2n.
        const double beta = std::log(1.0 / std::tanh(cs.ripple_db / 17.37));
        const double gamma = std::sinh(beta / (2 * n));
        std::vector<double> a(static_cast<std::size_t>(n + 1)), b(static_cast<std::size_t>(n + 1));
        for (int k = 1; k <= n; ++k) {
          a[static_cast<std::size_t>(k)] = std::sin((2 * k - 1) * kPi / (2 * n));
          b[static_cast<std::size_t>(k)] = gamma * gamma + std::pow(std::sin(k * kPi / n), 2);
        }
        g[0] = 2.0 * a[1] / gamma;
        for (int k = 2; k <= n; ++k)
          g[static_cast<std::size_t>(k - 1)] = 4.0 * a[static_cast<std::size_t>(k - 1)] * a[static_cast<std::size_t>(k)] /
                                                 (b[static_cast<std::size_t>(k - 1)] * g[static_cast<std::size_t>(k - 2)]);
        // For an even order the last element is a series inductor and g(n+1) = coth^2(beta/4)
        // a conductance.
        if (n % 2 == 0) rl = std::pow(std::tanh(beta / 4.0), 2);
        const double v = beta / (2.0 * n);
        for (int k = 1; k <= n; ++k) {
          const double t = (2 * k - 1) * kPi / (2 * n);
          want.push_back(cs.w * Complex{-std::sinh(v) * std::sin(t), std::cosh(v) * std::cos(t)});
        }
      }
      const zenta_test::Circuit c = ladder(g, 1.0, rl, cs.r, cs.w);
      const int out = c.nodes;
      const za::PoleZeros pz = za::poles_and_zeros(network(c), false, out);
      ASSERT_EQ(pz.status, za::PzStatus::ok);
      expect_roots(pz.poles, want, cs.tol);
      EXPECT_TRUE(pz.zeros.empty());
      // The proof's own bound is 1E-6; the ladders of order 15 reach some 3E-8, most far less.
      EXPECT_LT(worst_residual(c, pz, out, false, cs.w / kTwoPi / 100.0, cs.w / kTwoPi * 100.0), 1e-7);
    }
}

// The macromodels and the circuit of every rational type: the rebuilt response against
// the suite's solve over seven decades, at every node.
TEST(PoleZeroQz, MacromodelsRebuildTheSuitesResponse) {
  const zenta_test::Circuit c = every_rational_type();
  const za::Network net = network(c);
  for (const bool impedance : {false, true})
    for (int node = 1; node <= c.nodes; ++node) {
      const za::PoleZeros pz = za::poles_and_zeros(net, impedance, node);
      ASSERT_EQ(pz.status, za::PzStatus::ok) << node;
      EXPECT_LT(worst_residual(c, pz, node, impedance, 1.0, 1e7), 1e-6) << "node " << node << (impedance ? " Z" : "");
    }
}

// LQ, CQ and a line are refused by the slot that holds them, an HFS by its LQ controller too;
// no source and sources of two phases are refused as such.
TEST(PoleZeroQz, Refusals) {
  struct Case {
    int type;  // 0: a line
    bool controlled;
    za::PzStatus want;
  };
  for (const Case& cs : {Case{zenta::kLq, false, za::PzStatus::irrational}, Case{zenta::kCq, false, za::PzStatus::irrational},
                         Case{zenta::kLq, true, za::PzStatus::irrational}, Case{0, false, za::PzStatus::irrational}}) {
    zenta_test::Circuit c;
    c.add(zenta::kSig, 0, 1, 1.0, 0.0);
    c.add(zenta::kRes, 1, 0, 1e3);
    c.add(zenta::kRes, 2, 0, 1e3);
    int refused = 0;
    if (cs.type == 0) {
      refused = c.line(1, 2, 0, 50.0, 0.7, 10.0, 1.0);
    } else {
      refused = c.add(cs.type, 1, 2, 1e-3, 50.0);
      if (cs.controlled) c.add(zenta::kHfs, 2, 0, 2.0, 0.0, refused);
    }
    c.convert();
    const za::PoleZeros pz = za::poles_and_zeros(network(c), false, 2);
    EXPECT_EQ(pz.status, cs.want);
    EXPECT_EQ(pz.slot, refused);
  }
  zenta_test::Circuit none;
  none.add(zenta::kRes, 1, 0, 1e3);
  none.add(zenta::kCap, 1, 0, 1e-9);
  none.convert();
  EXPECT_EQ(za::poles_and_zeros(network(none), false, 1).status, za::PzStatus::no_source);
  zenta_test::Circuit apart;  // the source's node and the output share no branch
  apart.add(zenta::kSig, 0, 1, 1.0, 0.0);
  apart.add(zenta::kRes, 1, 0, 1e3);
  apart.add(zenta::kRes, 2, 0, 1e3);
  apart.add(zenta::kCap, 2, 0, 1e-9);
  apart.convert();
  EXPECT_EQ(za::poles_and_zeros(network(apart), false, 2).status, za::PzStatus::no_source);
  zenta_test::Circuit phases;
  phases.add(zenta::kSig, 0, 1, 1.0, 0.0);
  phases.add(zenta::kSig, 0, 2, 1.0, 90.0);
  phases.add(zenta::kRes, 1, 0, 1e3);
  phases.add(zenta::kRes, 1, 2, 1e3);
  phases.convert();
  EXPECT_EQ(za::poles_and_zeros(network(phases), false, 1).status, za::PzStatus::phases);
}

}  // namespace
