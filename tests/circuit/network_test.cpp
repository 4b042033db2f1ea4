// The nodal equations and their reduction, against closed formulas worked out here. Every
// test runs once on each path of the arithmetic that this processor can run.
#include "circuit/network.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <complex>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "circuit/circuit_model.h"
#include "circuit/floating_nodes.h"
#include "lib/processor_path.h"
#include "tests/circuit/elimination_paths.h"
#include "tests/circuit/test_circuit.h"

namespace {

using zenta::BranchTable;
using cplx = std::complex<double>;

using zenta_test::kDegreesPerRadian;
using zenta_test::kTwoPi;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kPi = 3.141592653589793;

using zenta::EliminationPath;

using zenta_test::available_paths;
using zenta_test::path_name;

// Runs the test on the path of its parameter and leaves the choice to the program after.
class OnEachPath : public testing::TestWithParam<EliminationPath> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zenta::set_elimination_path(GetParam()));
    ASSERT_EQ(zenta::elimination_path(), GetParam());
  }
  void TearDown() override { zenta::set_elimination_path(EliminationPath::automatic); }
};

class NetworkEquations : public OnEachPath {};
class NetworkMacromodels : public OnEachPath {};
class NetworkFailures : public OnEachPath {};
class NetworkReduction : public OnEachPath {};
INSTANTIATE_TEST_SUITE_P(Paths, NetworkEquations, testing::ValuesIn(available_paths()), path_name);
INSTANTIATE_TEST_SUITE_P(Paths, NetworkMacromodels, testing::ValuesIn(available_paths()), path_name);
INSTANTIATE_TEST_SUITE_P(Paths, NetworkFailures, testing::ValuesIn(available_paths()), path_name);
INSTANTIATE_TEST_SUITE_P(Paths, NetworkReduction, testing::ValuesIn(available_paths()), path_name);

using zenta_test::Circuit;

zenta::PointContext at(double f, int kind = 1, int node_of_solution = 1) {
  zenta::PointContext p;
  p.freq = f;
  p.inverse_freq = f == 0.0 ? 0.0 : 1.0 / f;
  p.result_kind = kind;
  p.node_of_solution = node_of_solution;
  return p;
}

struct Solved {
  bool ok = false;
  double magnitude = 0.0;
  double phase = 0.0;
  cplx v() const { return std::polar(std::fabs(magnitude), phase); }
};

Solved solve(Circuit& c, int node, zenta::PointContext p) {
  c.convert();
  p.node_of_solution = node;
  static zenta::NodeMatrix y;
  Solved s;
  s.ok = zenta::build_equations(c.table, c.nodes, p, y) &&
         zenta::solve_point(y, c.nodes, node, p.freq, kHalfPi, s.magnitude, s.phase);
  return s;
}

Solved solve(Circuit& c, int node, double f, int kind = 1) { return solve(c, node, at(f, kind)); }

void expect_near_rel(cplx got, cplx want, double rel, const char* what) {
  EXPECT_LE(std::abs(got - want), rel * std::abs(want)) << what << ": got " << got << " want " << want;
}

// Two node equations a * v = b solved by Cramer's rule.
std::array<cplx, 2> solve2(cplx a11, cplx a12, cplx a21, cplx a22, cplx b1, cplx b2) {
  cplx det = a11 * a22 - a12 * a21;
  return {(b1 * a22 - a12 * b2) / det, (a11 * b2 - a21 * b1) / det};
}

// ---------------------------------------------------------------------------------------
// Per-frequency rules and stamps

TEST_P(NetworkEquations, LoneResistorWithSignalGivesThousandVolts) {
  for (double f : {0.0, 1.0, 1.0E3, 1.0E9}) {
    Circuit c;
    c.add(zenta::kRes, 1, 0, 1000.0);
    c.add(zenta::kSig, 1, 0, 1.0, 0.0);
    Solved s = solve(c, 1, f);
    ASSERT_TRUE(s.ok) << f;
    EXPECT_NEAR(s.magnitude, 1000.0, 1e-12) << f;
    EXPECT_EQ(s.phase, 0.0) << f;
  }
}

TEST_P(NetworkEquations, StampsAtZeroHertz) {
  // Each branch between nodes 1 and 2; the matrix shows what it yields at 0 Hz.
  struct Case { int type; double v1, v2; double g; const char* name; };
  const Case cases[] = {
      {zenta::kInd, 1.0E-3, 0.0, 1.0E6, "IND"},   {zenta::kLq, 1.0E-3, 50.0, 1.0E6, "LQ"},
      {zenta::kPrl, 10.0, 1.0E-3, 1.0E6, "PRL"},  {zenta::kCap, 1.0E-6, 0.0, 0.0, "CAP"},
      {zenta::kSrc, 10.0, 1.0E-6, 0.0, "SRC"},    {zenta::kCq, 1.0E-6, 20.0, 0.0, "CQ"},
      {zenta::kSrl, 8.0, 1.0E-3, 0.125, "SRL"},   {zenta::kPrc, 4.0, 1.0E-6, 0.25, "PRC"},
      {zenta::kSrl, 0.0, 1.0E-3, 1.0E6, "SRL of 0 Ohm"},  // an inductor at 0 Hz, not 0/0
  };
  for (const Case& k : cases) {
    Circuit c;
    c.add(k.type, 1, 2, k.v1, k.v2);
    c.convert();
    zenta::NodeMatrix y;
    ASSERT_TRUE(zenta::build_equations(c.table, 2, at(0.0), y)) << k.name;
    EXPECT_EQ(y.re[1][1], k.g) << k.name;
    EXPECT_EQ(y.re[2][2], k.g) << k.name;
    EXPECT_EQ(y.re[1][2], -k.g) << k.name;
    EXPECT_EQ(y.re[2][1], -k.g) << k.name;
    for (int r = 1; r <= 2; ++r)
      for (int col = 1; col <= 3; ++col) EXPECT_EQ(y.im[r][col], 0.0) << k.name << " " << r << "," << col;
    EXPECT_EQ(y.re[1][3], 0.0) << k.name;
  }
}

TEST_P(NetworkEquations, BuildClearsTheTableFirst) {
  Circuit c;
  c.add(zenta::kRes, 1, 0, 4.0);
  c.add(zenta::kSig, 1, 0, 1.0, 0.0);
  c.convert();
  zenta::NodeMatrix y;
  for (auto& row : y.re) row.fill(7.0);
  for (auto& row : y.im) row.fill(-7.0);
  ASSERT_TRUE(zenta::build_equations(c.table, 1, at(50.0), y));
  EXPECT_EQ(y.re[1][1], 0.25);
  EXPECT_EQ(y.im[1][1], 0.0);
  EXPECT_EQ(y.re[1][2], 1.0);
  EXPECT_EQ(y.im[1][2], 0.0);
}

TEST_P(NetworkEquations, DirectCurrentOnlyAtZeroHertz) {
  Circuit c;
  c.add(zenta::kRes, 1, 0, 1000.0);
  c.add(zenta::kIdc, 1, 0, 2.0E-3);
  c.add(zenta::kSig, 0, 1, 1.0E-3, 0.0);  // draws 1 mA out of node 1: -1 V
  Solved dc = solve(c, 1, 0.0);
  ASSERT_TRUE(dc.ok);
  EXPECT_NEAR(dc.magnitude, 1.0, 1e-12);
  Solved ac = solve(c, 1, 1.0E-3);
  ASSERT_TRUE(ac.ok);
  EXPECT_NEAR(ac.magnitude, 1.0, 1e-12);
  EXPECT_NEAR(std::fabs(ac.phase), kPi, 1e-15);
}

TEST_P(NetworkEquations, ImpedanceRunLeavesSourcesOut) {
  // R 1k parallel C 1 uF: Z = R / (1 + jwRC), whatever the sources.
  for (double f : {0.0, 100.0, 1.0E4}) {
    Circuit c;
    c.add(zenta::kRes, 1, 0, 1000.0);
    c.add(zenta::kCap, 1, 0, 1.0E-6);
    c.add(zenta::kSig, 1, 0, 5.0, 30.0);
    c.add(zenta::kIdc, 1, 0, 3.0);
    Solved s = solve(c, 1, f, 2);
    ASSERT_TRUE(s.ok) << f;
    expect_near_rel(s.v(), 1000.0 / cplx(1.0, kTwoPi * f * 1000.0 * 1.0E-6), 1e-12, "Z");
  }
}

TEST_P(NetworkEquations, WaveformRunScalesSignalsByTheCoefficientPair) {
  Circuit c;
  c.add(zenta::kRes, 1, 0, 1000.0);
  c.add(zenta::kSig, 1, 0, 2.0, 90.0);  // entered phase not used
  c.add(zenta::kIdc, 1, 0, 1.0E-3);
  for (int kind : {3, 4, 5}) {
    zenta::PointContext p = at(60.0, kind);
    p.wave_a = 0.5;
    p.wave_b = -0.25;
    Solved s = solve(c, 1, p);
    ASSERT_TRUE(s.ok);
    expect_near_rel(s.v(), cplx(1000.0, -500.0), 1e-14, "AC point");
    p = at(0.0, kind);
    p.wave_a = 0.5;
    p.wave_b = 0.0;
    s = solve(c, 1, p);
    ASSERT_TRUE(s.ok);
    EXPECT_NEAR(s.magnitude, 1001.0, 1e-10);  // IDC joins at 0 Hz
  }
}

TEST_P(NetworkEquations, TwoTerminalAdmittancesMatchTheirClosedForms) {
  // One branch from node 1 to ground in an impedance run: 1/V is its admittance.
  struct Case { int type; double a, b; const char* name; };
  const Case cases[] = {
      {zenta::kRes, 470.0, 0.0, "RES"},      {zenta::kCap, 2.2E-9, 0.0, "CAP"},
      {zenta::kInd, 3.3E-3, 0.0, "IND"},     {zenta::kLq, 3.3E-3, 40.0, "LQ"},
      {zenta::kCq, 2.2E-9, 250.0, "CQ"},     {zenta::kSrl, 12.0, 3.3E-3, "SRL"},
      {zenta::kSrc, 12.0, 2.2E-9, "SRC"},    {zenta::kPrc, 470.0, 2.2E-9, "PRC"},
      {zenta::kPrl, 470.0, 3.3E-3, "PRL"},   {zenta::kSrl, 0.0, 3.3E-3, "SRL of 0 Ohm"},
  };
  for (const Case& k : cases) {
    for (double f : {1.0, 1.0E3, 4.7E5, 1.0E8}) {
      const double w = kTwoPi * f;
      const cplx jw(0.0, w);
      cplx want;
      switch (k.type) {
        case zenta::kRes: want = 1.0 / k.a; break;
        case zenta::kCap: want = jw * k.a; break;
        case zenta::kInd: want = 1.0 / (jw * k.a); break;
        case zenta::kLq: want = 1.0 / (w * k.a / k.b + jw * k.a); break;  // series loss wL/Q
        case zenta::kCq: want = w * k.a / k.b + jw * k.a; break;          // shunt loss wC/Q
        case zenta::kSrl: want = 1.0 / (k.a + jw * k.b); break;
        case zenta::kSrc: want = 1.0 / (k.a + 1.0 / (jw * k.b)); break;
        case zenta::kPrc: want = 1.0 / k.a + jw * k.b; break;
        default: want = 1.0 / k.a + 1.0 / (jw * k.b); break;
      }
      Circuit c;
      c.add(k.type, 1, 0, k.a, k.b);
      Solved s = solve(c, 1, f, 2);
      ASSERT_TRUE(s.ok) << k.name << " " << f;
      expect_near_rel(1.0 / s.v(), want, 1e-12, k.name);
    }
  }
}

TEST_P(NetworkEquations, FilterSectionsMatchTheirTransferFunctions) {
  // Norton source 1 A behind 50 Ohm into node 1; the section from node 1 to node 2.
  const double rs = 50.0, r = 1000.0, cap = 1.0E-7, ind = 0.01;
  for (double f : {0.0, 10.0, 1591.5494309189535, 1.0E5, 3.0E7}) {
    const cplx jw(0.0, kTwoPi * f);
    const cplx zc = f == 0.0 ? cplx(1e300) : 1.0 / (jw * cap);
    {  // RC low-pass: R series, C to ground at node 2
      Circuit c;
      c.add(zenta::kSig, 1, 0, 1.0, 0.0);
      c.add(zenta::kRes, 1, 0, rs);
      c.add(zenta::kRes, 1, 2, r);
      c.add(zenta::kCap, 2, 0, cap);
      Solved s = solve(c, 2, f);
      ASSERT_TRUE(s.ok) << f;
      cplx want = f == 0.0 ? cplx(rs) : rs * zc / (rs + r + zc);
      expect_near_rel(s.v(), want, 1e-12, "RC");
    }
    if (f > 0.0) {  // RL high-pass: R series, L to ground at node 2
      Circuit c;
      c.add(zenta::kSig, 1, 0, 1.0, 0.0);
      c.add(zenta::kRes, 1, 0, rs);
      c.add(zenta::kRes, 1, 2, r);
      c.add(zenta::kInd, 2, 0, ind);
      Solved s = solve(c, 2, f);
      ASSERT_TRUE(s.ok) << f;
      expect_near_rel(s.v(), rs * jw * ind / (rs + r + jw * ind), 1e-12, "RL");
    }
    if (f > 0.0) {  // series RLC with the output across the resistor
      Circuit c;
      c.add(zenta::kSig, 1, 0, 1.0, 0.0);
      c.add(zenta::kRes, 1, 0, rs);
      c.add(zenta::kInd, 1, 2, ind);
      c.add(zenta::kCap, 2, 3, cap);
      c.add(zenta::kRes, 3, 0, r);
      Solved s = solve(c, 3, f);
      ASSERT_TRUE(s.ok) << f;
      // Far below resonance the output is the small difference of large node voltages.
      expect_near_rel(s.v(), rs * r / (rs + jw * ind + zc + r), 1e-11, "RLC");
    }
  }
}

TEST_P(NetworkEquations, PhaseOfALowPassAtItsCorner) {
  // 1 kOhm parallel 1 uF fed by 1 mA: -45 degrees and 1/sqrt 2 at 1/(2 pi R C).
  Circuit c;
  c.add(zenta::kSig, 1, 0, 1.0E-3, 0.0);
  c.add(zenta::kRes, 1, 0, 1000.0);
  c.add(zenta::kCap, 1, 0, 1.0E-6);
  Solved s = solve(c, 1, 1.0 / (kTwoPi * 1.0E-3));
  ASSERT_TRUE(s.ok);
  EXPECT_NEAR(s.magnitude, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(s.phase, -kPi / 4, 1e-12);
}

// ---------------------------------------------------------------------------------------
// Controlled sources

TEST_P(NetworkEquations, VoltageControlledSource) {
  // Node 1: 1 mA into R1 1k (V1 = 1 V). G1 of 10 mmho from 0 into node 2, R2 1k at node 2,
  // and a 10k bridge from 1 to 2 so that node 2 stays reachable without G1.
  auto build = [](int control_status, int gms_status) {
    Circuit c;
    c.add(zenta::kSig, 1, 0, 1.0E-3, 0.0);
    c.add(zenta::kRes, 1, 0, 1000.0, 0.0, control_status);
    c.add(zenta::kRes, 2, 0, 1000.0);
    c.add(zenta::kRes, 1, 2, 1.0E4);
    c.add(zenta::kRes, 1, 0, 1.0E6);  // keeps node 1 solvable with R1 open
    c.add(zenta::kGms, 2, 0, 0.01, 0.0, gms_status);
    return c;
  };
  const double g1 = 1.0 / 1000.0, g2 = 1.0 / 1000.0, gb = 1.0 / 1.0E4, gl = 1.0 / 1.0E6;
  {
    Circuit c = build(1, 2);
    auto v = solve2(g1 + gb + gl, -gb, -gb - 0.01, g2 + gb, 1.0E-3, 0.0);
    Solved s = solve(c, 2, 1.0E3);
    ASSERT_TRUE(s.ok);
    expect_near_rel(s.v(), v[1], 1e-12, "G1 in");
  }
  // Controller open, or a link that is no branch of the circuit: G1 is left out.
  auto without = solve2(gb + gl, -gb, -gb, g2 + gb, 1.0E-3, 0.0);
  for (int gms_status : {2, 7, 250, -2, -255}) {
    Circuit c = build(gms_status == 2 ? -1 : 1, gms_status);
    Solved s = solve(c, 2, 1.0E3);
    ASSERT_TRUE(s.ok) << gms_status;
    cplx want = gms_status == 2 ? without[1] : solve2(g1 + gb + gl, -gb, -gb, g2 + gb, 1.0E-3, 0.0)[1];
    expect_near_rel(s.v(), want, 1e-12, "G1 out");
  }
}

TEST_P(NetworkEquations, CurrentControlledSourceFollowsItsControllerAtEachFrequency) {
  // H1 delivers beta times the current through C1 (node 1 to ground) into node 2.
  const double beta = 20.0, cap = 1.0E-8, r1 = 1000.0, r2 = 500.0;
  for (double f : {0.0, 1.0E3, 1.0E5}) {
    Circuit c;
    c.add(zenta::kSig, 1, 0, 1.0E-3, 0.0);
    c.add(zenta::kRes, 1, 0, r1);
    c.add(zenta::kCap, 1, 0, cap);
    c.add(zenta::kRes, 2, 0, r2);
    c.add(zenta::kHfs, 2, 0, beta, 0.0, 3);
    const cplx jw(0.0, kTwoPi * f);
    const cplx v1 = 1.0E-3 / (1.0 / r1 + jw * cap);
    Solved s = solve(c, 2, f);
    if (f == 0.0) {
      EXPECT_FALSE(s.ok);  // no current through an open capacitor: node 2 is at exactly 0 V
      continue;
    }
    ASSERT_TRUE(s.ok) << f;
    expect_near_rel(s.v(), beta * jw * cap * v1 * r2, 1e-12, "H1");
  }
}

// ---------------------------------------------------------------------------------------
// Macromodels

TEST_P(NetworkMacromodels, TransformerInvertsWithUnitRatio) {
  // 1 A behind 1 Ohm into the primary (node 1), 1000 Ohm across the secondary (node 2).
  Circuit c;
  c.add(zenta::kSig, 1, 0, 1.0, 0.0);
  c.add(zenta::kRes, 1, 0, 1.0);
  c.transformer(1, 0, 0, 2, 1.0, 1.0, 0.999);
  c.add(zenta::kRes, 2, 0, 1000.0);
  Solved pri = solve(c, 1, 1.0E3);
  Solved sec = solve(c, 2, 1.0E3);
  ASSERT_TRUE(pri.ok && sec.ok);
  cplx ratio = sec.v() / pri.v();
  EXPECT_GT(std::fabs(std::arg(ratio)), kPi * 179.0 / 180.0);
  EXPECT_NEAR(std::abs(ratio), 1.0, 0.01);
}

TEST_P(NetworkMacromodels, TransformerMatchesCoupledInductors) {
  // Lp 10 mH, n = 2, k = 0.9: L1 = Lp, L2 = Lp/n^2 and mutual M = -k Lp/n, the minus sign
  // being the sense in which the secondary shows the inverted primary voltage.
  const double lp = 0.01, n = 2.0, k = 0.9, rs = 100.0, rl = 75.0, is = 2.0E-3;
  for (double f : {50.0, 1.0E3, 2.0E5}) {
    Circuit c;
    c.add(zenta::kSig, 1, 0, is, 0.0);
    c.add(zenta::kRes, 1, 0, rs);
    c.transformer(1, 0, 0, 2, lp, n, k);
    c.add(zenta::kRes, 2, 0, rl);
    const cplx jw(0.0, kTwoPi * f);
    const double l1 = lp, l2 = lp / (n * n), m = -k * lp / n;
    const cplx det = jw * jw * (l1 * l2 - m * m);  // inverse of jw [[l1 m][m l2]]
    const cplx g11 = jw * l2 / det, g12 = -jw * m / det, g22 = jw * l1 / det;
    auto v = solve2(1.0 / rs + g11, g12, g12, 1.0 / rl + g22, is, 0.0);
    Solved pri = solve(c, 1, f);
    Solved sec = solve(c, 2, f);
    ASSERT_TRUE(pri.ok && sec.ok) << f;
    expect_near_rel(pri.v(), v[0], 1e-10, "primary");
    expect_near_rel(sec.v(), v[1], 1e-10, "secondary");
  }
}

TEST_P(NetworkMacromodels, TransistorStageMatchesHybridPi) {
  // Common emitter: 10 uA behind 10k into the base (node 1), collector (node 2) into 4.7k.
  const double hfe = 120.0, fc = 2.0E6, ic = 1.0E-3, hoe = 2.0E-5, rs = 1.0E4, rl = 4700.0;
  const double r_pi = hfe * 0.027 / ic;
  const double c_pi = 1.0 / (kTwoPi * fc * r_pi);
  for (double f : {0.0, 1.0E3, 2.0E6, 5.0E7}) {
    Circuit c;
    c.add(zenta::kSig, 1, 0, 1.0E-5, 0.0);
    c.add(zenta::kRes, 1, 0, rs);
    c.transistor(1, 0, 2, hfe, fc, ic, hoe);
    c.add(zenta::kRes, 2, 0, rl);
    const cplx jw(0.0, kTwoPi * f);
    const cplx vb = 1.0E-5 / (1.0 / rs + 1.0 / r_pi + jw * c_pi);
    const cplx vc = -(hfe / r_pi) * vb / (1.0 / rl + hoe);  // gm vbe, gm = hfe / r_pi
    Solved base = solve(c, 1, f);
    Solved coll = solve(c, 2, f);
    ASSERT_TRUE(base.ok && coll.ok) << f;
    expect_near_rel(base.v(), vb, 1e-12, "base");
    expect_near_rel(coll.v(), vc, 1e-12, "collector");
    if (f == 0.0) {
      EXPECT_LT(coll.magnitude, 0.0);  // inverted at 0 Hz: signed magnitude
    }
  }
}

TEST_P(NetworkMacromodels, AmplifierSinglePole) {
  // Open loop: 1 uA into +In (Rin 1M to common), -In at node 2 with no source, output
  // (node 3) into 2k. Gain 80 dB, corner 10 Hz, Rout 100 Ohm.
  const double a0 = 1.0E4, fc = 10.0, rin = 1.0E6, rout = 100.0, rl = 2000.0;
  auto run = [&](double f) {
    Circuit c;
    c.add(zenta::kSig, 1, 0, 1.0E-6, 0.0);
    c.amplifier(1, 2, 3, 0, 80.0, fc, rin, rout);
    c.add(zenta::kRes, 3, 0, rl);
    return solve(c, 3, f);
  };
  const double low = a0 * 1.0E-6 * rin * rl / (rl + rout);
  Solved dc = run(0.0);
  ASSERT_TRUE(dc.ok);
  EXPECT_NEAR(dc.magnitude, low, 1e-12 * low);
  for (double f : {0.01, 10.0, 1.0E3}) {
    Solved s = run(f);
    ASSERT_TRUE(s.ok) << f;
    expect_near_rel(s.v(), low / cplx(1.0, f / fc), 1e-12, "pole");
  }
  Solved corner = run(fc);
  EXPECT_NEAR(20.0 * std::log10(corner.magnitude / low), -3.0103, 1e-4);
  EXPECT_NEAR(corner.phase * kDegreesPerRadian, -45.0, 1e-9);
}

TEST_P(NetworkMacromodels, AmplifierAmplifiesTheDifferenceOnly) {
  // +In at 0.1 V and -In at 0.05 V (1 uA and 0.5 uA into Rin 100k): the output is A times
  // 0.05 V behind the pole at any frequency; a common-mode part leaves no trace.
  const double a0 = 100.0, fc = 1.0E3, rout = 50.0, rl = 1000.0;
  for (double f : {0.0, 250.0, 1.0E3, 4.0E4}) {
    Circuit c;
    c.add(zenta::kSig, 1, 0, 1.0E-6, 0.0);
    c.add(zenta::kSig, 2, 0, 0.5E-6, 0.0);
    c.amplifier(1, 2, 3, 0, 40.0, fc, 1.0E5, rout);
    c.add(zenta::kRes, 3, 0, rl);
    Solved s = solve(c, 3, f);
    ASSERT_TRUE(s.ok) << f;
    expect_near_rel(s.v(), a0 * 0.05 * rl / (rl + rout) / cplx(1.0, f / fc), 1e-12, "difference");
  }
}

// Line In node 1, Out node 2, Comn 0; load rl at Out; 1 A into In.
cplx line_input_impedance(double zo, double velocity, double length, double db, double rl, double f) {
  const double alpha_l = db * length * 9.594104583E-05 + 1.0E-18;
  const double beta_l = f * length * 5.323445611E-10 / velocity;
  const cplx th = std::tanh(cplx(alpha_l, beta_l));
  return zo * (rl + zo * th) / (zo + rl * th);
}

TEST_P(NetworkMacromodels, LossyLineAtZeroHertzIsAResistivePi) {
  // 100 ft at 20 dB per 100 ft: alpha l close to ln 10 nepers.
  const double zo = 75.0, rl = 300.0;
  const double alpha_l = 20.0 * 1200.0 * 9.594104583E-05;
  const double ys = 1.0 / (zo * std::sinh(alpha_l));
  const double yp = std::tanh(alpha_l / 2.0) / zo;
  Circuit c;
  c.add(zenta::kSig, 1, 0, 1.0, 0.0);
  c.line(1, 2, 0, zo, 0.66, 1200.0, 20.0);
  c.add(zenta::kRes, 2, 0, rl);
  auto v = solve2(yp + ys, -ys, -ys, ys + yp + 1.0 / rl, 1.0, 0.0);
  Solved in = solve(c, 1, 0.0);
  Solved out = solve(c, 2, 0.0);
  ASSERT_TRUE(in.ok && out.ok);
  EXPECT_NEAR(in.magnitude, v[0].real(), 1e-9 * v[0].real());
  EXPECT_NEAR(out.magnitude, v[1].real(), 1e-9 * v[1].real());
  EXPECT_EQ(in.phase, 0.0);
  zenta::NodeMatrix y;
  ASSERT_TRUE(zenta::build_equations(c.table, 2, at(0.0), y));
  EXPECT_NEAR(y.re[1][1], yp + ys, 1e-12 * (yp + ys));
  EXPECT_NEAR(y.re[1][2], -ys, 1e-12 * ys);
  EXPECT_NEAR(y.re[2][2], yp + ys + 1.0 / rl, 1e-12);
  EXPECT_EQ(y.im[1][1], 0.0);
}

TEST_P(NetworkMacromodels, QuarterWaveLineTransformsTheLoad) {
  const double zo = 50.0, vp = 0.66, length = 100.0, rl = 100.0, db = 0.01;
  const double f = (kPi / 2.0) / (length * 5.323445611E-10 / vp);
  Circuit c;
  c.line(1, 2, 0, zo, vp, length, db);
  c.add(zenta::kRes, 2, 0, rl);
  for (double fx : {f, 0.37 * f, 1.5 * f}) {
    Solved s = solve(c, 1, fx, 2);
    ASSERT_TRUE(s.ok);
    expect_near_rel(s.v(), line_input_impedance(zo, vp, length, db, rl, fx), 1e-9, "Zin");
  }
  Solved quarter = solve(c, 1, f, 2);
  expect_near_rel(quarter.v(), zo * zo / rl, 1e-3, "Zo^2/ZL");
}

TEST_P(NetworkMacromodels, LineOfZeroVelocityUsesThreeQuarters) {
  Circuit c;
  c.line(1, 2, 0, 93.0, 0.0, 250.0, 3.0);
  c.add(zenta::kRes, 2, 0, 20.0);
  Solved s = solve(c, 1, 2.0E8, 2);
  ASSERT_TRUE(s.ok);
  expect_near_rel(s.v(), line_input_impedance(93.0, 0.75, 250.0, 3.0, 20.0, 2.0E8), 1e-9, "vp 0.75");
}

TEST_P(NetworkMacromodels, MatchedLosslessLine) {
  // 1 A behind 50 Ohm into a 50 Ohm line closed by 50 Ohm: 25 V at both ends, the output
  // delayed by beta l. At 0 Hz the line joins its ends: 25 V again.
  const double vp = 0.66, length = 100.0;
  Circuit c;
  c.add(zenta::kSig, 1, 0, 1.0, 0.0);
  c.add(zenta::kRes, 1, 0, 50.0);
  c.line(1, 2, 0, 50.0, vp, length, 0.0);
  c.add(zenta::kRes, 2, 0, 50.0);
  for (double f : {1.0E6, 3.0E8}) {
    Solved in = solve(c, 1, f);
    Solved out = solve(c, 2, f);
    ASSERT_TRUE(in.ok && out.ok) << f;
    expect_near_rel(in.v(), 25.0, 1e-12, "in");
    expect_near_rel(out.v(), std::polar(25.0, -f * length * 5.323445611E-10 / vp), 1e-12, "out");
  }
  for (int node : {1, 2}) {
    Solved dc = solve(c, node, 0.0);
    ASSERT_TRUE(dc.ok) << node;
    EXPECT_NEAR(dc.magnitude, 25.0, 1e-5) << node;
  }
}

// Nearly lossless lines at 0 Hz: the line's equations tend to a join of its ends, for any
// attenuation down to 0. Its admittances are bounded like an inductor's at 0 Hz, the shunt
// kept in proportion; ordinary losses are untouched (LossyLineAtZeroHertzIsAResistivePi).
TEST_P(NetworkMacromodels, NearlyLosslessLineAtZeroHertzJoinsItsEnds) {
  // Node 1 fed through 100 Ohm, the far end loaded with 50 Ohm: 100 || 50.
  const double expected = 1.0 / (1.0 / 100.0 + 1.0 / 50.0);
  for (double db : {1e-3, 1e-9, 1e-12, 1e-14, 1e-15, 1e-16, 0.0}) {
    SCOPED_TRACE(db);
    Circuit c;
    c.add(zenta::kRes, 1, 0, 100.0);
    c.line(1, 2, 0, 50.0, 0.66, 100.0, db);
    c.add(zenta::kRes, 2, 0, 50.0);
    Solved z = solve(c, 1, 0.0, 2);
    ASSERT_TRUE(z.ok);
    EXPECT_NEAR(z.magnitude, expected, 1e-4);
    EXPECT_EQ(z.phase, 0.0);
    zenta::NodeMatrix y;
    ASSERT_TRUE(zenta::build_equations(c.table, 2, at(0.0, 2), y));
    EXPECT_LE(std::fabs(y.re[1][2]), 1.0E6 * (1.0 + 1e-15));
  }
  // A lossless half-wave line repeats its load at the input, inverted at the far end.
  const double vp = 0.66, length = 100.0;
  const double half_wave = kPi / (length * 5.323445611E-10 / vp);
  Circuit c;
  c.add(zenta::kSig, 1, 0, 1.0, 0.0);
  c.add(zenta::kRes, 1, 0, 100.0);
  c.line(1, 2, 0, 50.0, vp, length, 0.0);
  c.add(zenta::kRes, 2, 0, 50.0);
  Solved in = solve(c, 1, half_wave);
  Solved out = solve(c, 2, half_wave);
  ASSERT_TRUE(in.ok && out.ok);
  expect_near_rel(in.v(), expected, 1e-4, "in");
  expect_near_rel(out.v(), -expected, 1e-4, "out");
}

// ---------------------------------------------------------------------------------------
// Failures and the result of a point

TEST_P(NetworkFailures, NoFiniteEquationsFailThePoint) {
  {  // a line of Zo 0 (only from a file) has D = 0
    Circuit c;
    c.add(zenta::kSig, 1, 0, 1.0, 0.0);
    c.add(zenta::kRes, 1, 0, 50.0);
    c.line(1, 2, 0, 0.0, 0.66, 100.0, 1.0);
    c.add(zenta::kRes, 2, 0, 50.0);
    EXPECT_FALSE(solve(c, 1, 1.0E6).ok);
  }
  {  // a node above the node count
    Circuit c;
    c.add(zenta::kSig, 1, 0, 1.0, 0.0);
    c.add(zenta::kRes, 1, 3, 50.0);
    c.convert();
    zenta::NodeMatrix y;
    EXPECT_FALSE(zenta::build_equations(c.table, 2, at(1.0), y));
  }
}

TEST_P(NetworkFailures, PurelyImaginaryResultIsValid) {
  Circuit c;
  c.add(zenta::kSig, 1, 0, 1.0, 0.0);
  c.add(zenta::kCap, 1, 0, 1.0E-6);
  Solved s = solve(c, 1, 1.0E3);
  ASSERT_TRUE(s.ok);
  EXPECT_NEAR(s.magnitude, 1.0 / (kTwoPi * 1.0E3 * 1.0E-6), 1e-12);
  EXPECT_NEAR(s.phase, -kHalfPi, 1e-15);
}

TEST_P(NetworkFailures, UnreachableNodeFails) {
  Circuit c;
  c.add(zenta::kSig, 1, 0, 1.0, 0.0);
  c.add(zenta::kRes, 1, 0, 50.0);
  c.add(zenta::kRes, 2, 0, 50.0);
  EXPECT_TRUE(solve(c, 1, 1.0).ok);
  EXPECT_FALSE(solve(c, 2, 1.0).ok);  // V exactly 0
}

TEST_P(NetworkFailures, ZeroPivotIsSkipped) {
  // Node 1's only branch is open: its pivot is zero and skipped; node 2 still solves, node 1
  // fails.
  Circuit c;
  c.add(zenta::kRes, 1, 2, 50.0, 0.0, -1);
  c.add(zenta::kSig, 2, 0, 1.0, 0.0);
  c.add(zenta::kRes, 2, 0, 50.0);
  Solved s = solve(c, 2, 1.0E3);
  ASSERT_TRUE(s.ok);
  EXPECT_NEAR(s.magnitude, 50.0, 1e-12);
  EXPECT_FALSE(solve(c, 1, 1.0E3).ok);
}

TEST_P(NetworkFailures, ZeroPivotAfterFillIsSkipped) {
  // Row 2 of [[1, 1], [1, 1]] is zero after the first pivot; with the node of solution at
  // 1 the reduction skips pivot 2 and the result reads the unreduced row 1.
  auto singular = [] {
    zenta::NodeMatrix y{};
    y.re[1][1] = 1.0, y.re[1][2] = 1.0, y.re[1][3] = 4.0;
    y.re[2][1] = 1.0, y.re[2][2] = 1.0, y.re[2][3] = 4.0;
    return y;
  };
  double magnitude = 0.0, phase = 0.0;
  zenta::NodeMatrix y = singular();
  ASSERT_TRUE(zenta::solve_point(y, 2, 1, 1.0, kHalfPi, magnitude, phase));
  EXPECT_EQ(magnitude, 4.0);
  EXPECT_EQ(y.re[2][2], 0.0);
  y = singular();
  EXPECT_FALSE(zenta::solve_point(y, 2, 2, 1.0, kHalfPi, magnitude, phase));
}

TEST_P(NetworkFailures, NodeOfSolutionRowReducedByLaterPivots) {
  // [[2, 1, 0], [1, 3, 1], [0, 1, 4]] v = [1, 2, 3]: det = 2*11 - 1*4 = 18, and with the
  // first column replaced by the right-hand side 1*11 - 1*5 = 6, so v1 = 1/3.
  zenta::NodeMatrix y{};
  const double a[3][4] = {{2, 1, 0, 1}, {1, 3, 1, 2}, {0, 1, 4, 3}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) y.re[r + 1][c + 1] = a[r][c];
  double magnitude = 0.0, phase = 0.0;
  ASSERT_TRUE(zenta::solve_point(y, 3, 1, 1.0, kHalfPi, magnitude, phase));
  EXPECT_NEAR(magnitude, 1.0 / 3.0, 1e-15);
}

TEST_P(NetworkFailures, NegativeVoltageAtZeroHertzIsSigned) {
  Circuit c;
  c.add(zenta::kRes, 1, 0, 1000.0);
  c.add(zenta::kIdc, 0, 1, 2.0E-3);
  Solved dc = solve(c, 1, 0.0);
  ASSERT_TRUE(dc.ok);
  EXPECT_NEAR(dc.magnitude, -2.0, 1e-12);
  EXPECT_EQ(std::fabs(dc.phase), kPi);
  c.add(zenta::kSig, 0, 1, 2.0E-3, 0.0);
  Solved ac = solve(c, 1, 10.0);
  ASSERT_TRUE(ac.ok);
  EXPECT_NEAR(ac.magnitude, 2.0, 1e-12);  // signed only at 0 Hz
}

// ---------------------------------------------------------------------------------------
// Work left out of the reduction and the planned stamps

// The elimination as stated, every column k+1..NC of every row taking part, then the result.
bool reference_solve(const zenta::NodeMatrix& given, int nn, int s, double& magnitude, double& phase) {
  zenta::NodeMatrix y = given;
  const int nc = nn + 1;
  for (int k = 1; k <= nn; ++k) {
    const double p_re = y.re[k][k], p_im = y.im[k][k];
    if (p_re == 0.0 && p_im == 0.0) continue;
    const double t = p_re * p_re + p_im * p_im;
    const double g = p_re / t, h = p_im / t;
    for (int r = 1; r <= nn; ++r) {
      if (!(r > k || (r < k && r == s))) continue;
      const double q_re = y.re[r][k], q_im = y.im[r][k];
      if (q_re == 0.0 && q_im == 0.0) continue;
      const double m_re = -(q_re * g + q_im * h), m_im = q_re * h - q_im * g;
      for (int c = k + 1; c <= nc; ++c) {
        const double a = y.re[k][c], b = y.im[k][c];
        y.re[r][c] = y.re[r][c] + (m_re * a - m_im * b);
        y.im[r][c] = y.im[r][c] + (m_re * b + m_im * a);
      }
    }
  }
  const double d_re = y.re[s][s], d_im = y.im[s][s], b_re = y.re[s][nc], b_im = y.im[s][nc];
  const double t = d_re * d_re + d_im * d_im;
  if (t == 0.0) return false;
  const double v_re = (b_re * d_re + b_im * d_im) / t, v_im = (b_im * d_re - b_re * d_im) / t;
  if (v_re == 0.0 && v_im == 0.0) return false;
  const double m = std::sqrt(v_re * v_re + v_im * v_im), angle = std::atan2(v_im, v_re);
  if (!std::isfinite(m) || !std::isfinite(angle)) return false;
  magnitude = m;
  phase = angle;
  return true;
}

void expect_same_as_reference(const zenta::NodeMatrix& y, int nn, const char* what) {
  for (int s = 1; s <= nn; ++s) {
    double want_m = 0.0, want_p = 0.0, got_m = 0.0, got_p = 0.0;
    zenta::NodeMatrix work = y;
    const bool want = reference_solve(y, nn, s, want_m, want_p);
    ASSERT_EQ(zenta::solve_point(work, nn, s, 1.0, kHalfPi, got_m, got_p), want) << what << " node " << s;
    EXPECT_EQ(got_m, want_m) << what << " node " << s;  // to the last bit
    EXPECT_EQ(got_p, want_p) << what << " node " << s;
  }
}

TEST_P(NetworkReduction, SparseTablesReduceToTheLastBitOfTheFullElimination) {
  // Random patterns, with gaps inside rows, rows that skip pivots, zero diagonals and the
  // right-hand side in few rows; table sizes across the eight-column pieces.
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> value(-2.0, 2.0);
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  for (int nn : {1, 3, 7, 8, 9, 16, 23, 40}) {
    for (double density : {0.1, 0.3, 0.7}) {
      zenta::NodeMatrix y{};
      for (int r = 1; r <= nn; ++r) {
        for (int c = 1; c <= nn + 1; ++c) {
          if (chance(gen) > (c == r ? 0.9 : density)) continue;
          y.re[r][c] = value(gen);
          if (chance(gen) < 0.7) y.im[r][c] = value(gen);
        }
      }
      expect_same_as_reference(y, nn, "random");
    }
  }
}

TEST_P(NetworkReduction, OneScheduleServesPointsWhoseValuesVanishOrOverflow) {
  // The points of a run share a pattern, and the table with its schedule is carried from one
  // to the next. Some points have entries exactly 0 inside the pattern, a zero pivot, or a
  // pivot of 1E-200 whose square underflows (a multiplier that is not finite) part way down:
  // from there the reduction must follow the entries, to the full elimination's bits.
  std::mt19937 gen(23);
  std::uniform_real_distribution<double> value(-2.0, 2.0);
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  for (int nn : {6, 17, 40}) {
    std::array<std::uint64_t, zenta::kMaxNodes + 1> pattern{};
    for (int r = 1; r <= nn; ++r)
      for (int c = 1; c <= nn + 1; ++c)
        if (c == r || chance(gen) < 0.2) pattern[r] |= std::uint64_t{1} << c;
    static zenta::NodeMatrix work;
    work = zenta::NodeMatrix{};
    for (int point = 0; point < 40; ++point) {
      for (int r = 1; r <= zenta::kMaxNodes; ++r) work.re[r].fill(0.0), work.im[r].fill(0.0);
      for (int r = 1; r <= nn; ++r)
        for (int c = 1; c <= nn + 1; ++c)
          if (((pattern[r] >> c) & 1) && chance(gen) > 0.1) work.re[r][c] = value(gen), work.im[r][c] = value(gen);
      const int k = 2 + point % (nn - 1);
      if (point % 4 == 1) work.re[k][k] = 0.0, work.im[k][k] = 0.0;
      if (point % 4 == 2) work.re[k][k] = 1.0E-200, work.im[k][k] = 0.0;
      for (int r = 1; r <= nn; ++r) work.pattern[r] = pattern[r];
      work.pattern_known = true;
      const int s = point % 3 == 0 ? 1 + point % nn : nn;
      double want_m = 0.0, want_p = 0.0, got_m = 0.0, got_p = 0.0;
      const bool want = reference_solve(work, nn, s, want_m, want_p);
      ASSERT_EQ(zenta::solve_point(work, nn, s, 1.0, kHalfPi, got_m, got_p), want) << nn << " nodes, point " << point;
      EXPECT_EQ(got_m, want_m) << nn << " nodes, point " << point;
      EXPECT_EQ(got_p, want_p) << nn << " nodes, point " << point;
    }
  }
}

TEST_P(NetworkReduction, TwoPointsSideBySideTakeTheirOwnCourse) {
  // Pairs of points of one run, carried from pair to pair, solved in lockstep: each table
  // must end as when solved alone (every entry, NaN included) with the full elimination's
  // result, also where one of the two meets a zero pivot or a pivot whose square underflows
  // (at its own pivot, the other going on), where both do, and where the patterns differ.
  std::mt19937 gen(29);
  std::uniform_real_distribution<double> value(-2.0, 2.0);
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  for (int nn : {1, 5, 17, 40}) {
    std::array<std::uint64_t, zenta::kMaxNodes + 1> pattern{};
    for (int r = 1; r <= nn; ++r)
      for (int c = 1; c <= nn + 1; ++c)
        if (c == r || chance(gen) < 0.2) pattern[r] |= std::uint64_t{1} << c;
    static zenta::NodeMatrix pair[2], alone[2];
    pair[0] = pair[1] = zenta::NodeMatrix{};
    for (int round = 0; round < 24; ++round) {
      const int s = round % 3 == 0 ? 1 + round % nn : nn;
      for (int i = 0; i < 2; ++i) {
        zenta::NodeMatrix& y = pair[i];
        for (int r = 1; r <= zenta::kMaxNodes; ++r) y.re[r].fill(0.0), y.im[r].fill(0.0);
        for (int r = 1; r <= nn; ++r)
          for (int c = 1; c <= nn + 1; ++c)
            if (((pattern[r] >> c) & 1) && chance(gen) > 0.1) y.re[r][c] = value(gen), y.im[r][c] = value(gen);
        const int k = 1 + (round + 3 * i) % nn;
        const int trouble = (round / (i + 1)) % 4;  // 0 and 3: none
        if (trouble == 1) y.re[k][k] = 0.0, y.im[k][k] = 0.0;
        if (trouble == 2) y.re[k][k] = 1.0E-200, y.im[k][k] = 0.0;
        for (int r = 1; r <= nn; ++r) y.pattern[r] = pattern[r];
        // Now and then the second table has an entry more: a pattern of its own.
        if (i == 1 && round % 7 == 6) y.pattern[nn] |= std::uint64_t{1} << 1, y.re[nn][1] = 0.5;
        y.pattern_known = true;
        alone[i] = y;
      }
      const double freq[2] = {1.0, 2.0};
      zenta::PointSolution out[2];
      zenta::solve_two_points(pair[0], pair[1], nn, s, freq, kHalfPi, out);
      for (int i = 0; i < 2; ++i) {
        double want_m = 0.0, want_p = 0.0, got_m = 0.0, got_p = 0.0;
        const bool want = reference_solve(alone[i], nn, s, want_m, want_p);
        ASSERT_EQ(zenta::solve_point(alone[i], nn, s, freq[i], kHalfPi, got_m, got_p), want);
        ASSERT_EQ(out[i].ok, want) << nn << " nodes, round " << round << ", table " << i;
        if (want) {
          EXPECT_EQ(out[i].magnitude, want_m) << nn << " nodes, round " << round << ", table " << i;
          EXPECT_EQ(out[i].phase, want_p) << nn << " nodes, round " << round << ", table " << i;
        }
        // The same bits, but for the sign and payload of NaN, which the compiler's order of
        // operands sets and no result shows.
        auto same = [](double x, double y) { return (std::isnan(x) && std::isnan(y)) || std::memcmp(&x, &y, sizeof x) == 0; };
        for (int r = 1; r <= nn; ++r)
          for (int c = 0; c < zenta::kMatrixColumns; ++c)
            ASSERT_TRUE(same(pair[i].re[r][c], alone[i].re[r][c]) && same(pair[i].im[r][c], alone[i].im[r][c]))
                << nn << " nodes, round " << round << ", table " << i << ", entry " << r << "," << c;
        EXPECT_EQ(pair[i].pattern, alone[i].pattern) << nn << " nodes, round " << round << ", table " << i;
      }
    }
  }
}

TEST_P(NetworkReduction, NonFiniteMultiplierStillReachesEveryColumn) {
  // A pivot of 1E-200 whose row is zero beyond it: t underflows to 0, the multiplier of
  // row 2 is not finite and times those zeros gives NaN, which must reach node 2's result
  // (the point fails) as in the full elimination, not be left out with the zeros.
  zenta::NodeMatrix y{};
  y.re[1][1] = 1.0E-200;
  y.re[2][1] = 1.0, y.re[2][2] = 3.0, y.re[2][4] = 1.0;
  y.re[3][2] = 1.0, y.re[3][3] = 2.0, y.re[3][4] = 1.0;
  expect_same_as_reference(y, 3, "tiny pivot");
  double magnitude = 0.0, phase = 0.0;
  zenta::NodeMatrix work = y;
  EXPECT_FALSE(zenta::solve_point(work, 3, 2, 1.0, kHalfPi, magnitude, phase));
  // The same below a pivot with many rows, whose multipliers the vector forms take
  // side by side; one row's entry is 0 and takes no update.
  zenta::NodeMatrix many{};
  many.re[1][1] = 1.0E-200;
  for (int r = 2; r <= 9; ++r) many.re[r][1] = r == 5 ? 0.0 : 1.0, many.re[r][r] = 3.0, many.re[r][10] = 1.0;
  expect_same_as_reference(many, 9, "tiny pivot, many rows");
  work = many;
  EXPECT_FALSE(zenta::solve_point(work, 9, 2, 1.0, kHalfPi, magnitude, phase));
  work = many;
  EXPECT_TRUE(zenta::solve_point(work, 9, 5, 1.0, kHalfPi, magnitude, phase));  // row 5 takes no NaN
}

TEST_P(NetworkReduction, ReusedTableIsClearedOfWhatTheLastPointFilled) {
  // One table serves the points of circuits of different sizes in turn, one of them with a
  // multiplier that is not finite (its NaN reaches the padding columns), one without
  // equations. Each build must leave the very table that a fresh one gets, and solve to the
  // reference's bits.
  std::mt19937 gen(11);
  std::uniform_int_distribution<int> pick(0, 4);
  std::vector<Circuit> circuits;
  for (int nodes : {12, 40, 5, 33}) {
    Circuit c;
    c.add(zenta::kSig, 1, 0, 1.0E-3);
    for (int n = 1; n <= nodes; ++n) {
      c.add(zenta::kRes, n, n == nodes ? 0 : n + 1, 100.0 * n);
      c.add(zenta::kCap, n, 0, 1.0E-9);
    }
    for (int extra = 0; extra < 3 * nodes; ++extra) {
      std::uniform_int_distribution<int> node(1, nodes);
      int a = node(gen), b = node(gen);
      if (a != b) c.add(pick(gen) < 3 ? zenta::kRes : zenta::kInd, a, b, 10.0 + extra, 0.0);
    }
    c.convert();
    circuits.push_back(c);
  }
  Circuit tiny;  // a conductance of 1E-200: the pivot's square underflows to 0
  tiny.add(zenta::kSig, 2, 0, 1.0E-3);
  tiny.add(zenta::kRes, 1, 2, 1.0E200);
  tiny.add(zenta::kRes, 2, 0, 10.0);
  tiny.add(zenta::kRes, 2, 3, 10.0);
  tiny.add(zenta::kRes, 3, 0, 10.0);
  tiny.convert();
  circuits.insert(circuits.begin() + 2, tiny);
  Circuit no_equations;  // a line of Zo 0 has no equations: its builds fail and leave the table cleared
  no_equations.add(zenta::kSig, 1, 0, 1.0, 0.0);
  no_equations.add(zenta::kRes, 1, 0, 50.0);
  no_equations.line(1, 2, 0, 0.0, 0.66, 100.0, 1.0);
  no_equations.add(zenta::kRes, 2, 0, 50.0);
  no_equations.convert();
  circuits.insert(circuits.begin() + 4, no_equations);
  static zenta::NodeMatrix reused;
  for (int round = 0; round < 2; ++round) {
    for (const Circuit& c : circuits) {
      for (double f : {0.0, 10.0, 1.0E4}) {
        for (int node : {1, c.nodes}) {
          static zenta::NodeMatrix fresh;
          fresh = zenta::NodeMatrix{};
          const bool built = zenta::build_equations(c.table, c.nodes, at(f, 1, node), fresh);
          ASSERT_EQ(zenta::build_equations(c.table, c.nodes, at(f, 1, node), reused), built);
          for (int r = 1; r <= zenta::kMaxNodes; ++r)
            ASSERT_EQ(std::memcmp(&reused.re[r], &fresh.re[r], sizeof fresh.re[r]) |
                          std::memcmp(&reused.im[r], &fresh.im[r], sizeof fresh.im[r]), 0)
                << c.nodes << " nodes, row " << r;
          if (!built) continue;
          zenta::NodeMatrix by_hand = fresh;
          by_hand.pattern_known = false;
          double want_m = 0.0, want_p = 0.0, got_m = 0.0, got_p = 0.0;
          const bool want = reference_solve(by_hand, c.nodes, node, want_m, want_p);
          ASSERT_EQ(zenta::solve_point(reused, c.nodes, node, f, kHalfPi, got_m, got_p), want) << c.nodes;
          EXPECT_EQ(got_m, want_m);
          EXPECT_EQ(got_p, want_p);
        }
      }
    }
  }
}

TEST_P(NetworkEquations, PlanServesEveryPointOfARun) {
  // One plan reused across kinds and frequencies (0 Hz with its direct current and
  // inductors, impedance runs without sources, waveform runs) stamps the same table as
  // planning afresh at each point; a branch with both ends on one node stamps in order.
  Circuit c;
  c.add(zenta::kSig, 1, 0, 1.0E-3, 20.0);
  c.add(zenta::kIdc, 0, 2, 2.0E-3);
  c.add(zenta::kRes, 1, 0, 1000.0);
  c.add(zenta::kSrl, 1, 2, 10.0, 1.0E-3);
  c.add(zenta::kLq, 2, 3, 1.0E-3, 30.0);
  c.add(zenta::kCq, 3, 0, 1.0E-9, 80.0);
  c.add(zenta::kSrc, 3, 4, 5.0, 1.0E-8);
  c.add(zenta::kPrl, 4, 4, 100.0, 1.0E-4);
  c.add(zenta::kCap, 4, 0, 1.0E-9, 0.0, -1);
  c.transistor(4, 0, 5, 100.0, 1.0E6, 1.0E-3, 2.0E-5);
  c.add(zenta::kRes, 5, 0, 4700.0);
  c.line(5, 6, 0, 50.0, 0.66, 100.0, 1.0);
  c.amplifier(6, 0, 7, 0, 40.0, 1.0E4, 1.0E5, 100.0);
  c.add(zenta::kRes, 7, 0, 2000.0);
  c.add(zenta::kHfs, 1, 7, 3.0, 0.0, 5);
  c.convert();
  zenta::EquationPlan plan;
  ASSERT_TRUE(zenta::plan_equations(c.table, c.nodes, plan));
  for (int kind : {1, 2, 3}) {
    for (double f : {0.0, 50.0, 1.0E6}) {
      zenta::PointContext p = at(f, kind, 3);
      p.wave_a = 0.25, p.wave_b = -0.5;
      static zenta::NodeMatrix planned, fresh;
      ASSERT_TRUE(zenta::build_equations(plan, c.table, p, planned)) << kind << " " << f;
      ASSERT_TRUE(zenta::build_equations(c.table, c.nodes, p, fresh)) << kind << " " << f;
      for (int r = 1; r <= c.nodes; ++r)
        for (int col = 1; col <= c.nodes + 1; ++col) {
          EXPECT_EQ(planned.re[r][col], fresh.re[r][col]) << kind << " " << f << " " << r << "," << col;
          EXPECT_EQ(planned.im[r][col], fresh.im[r][col]) << kind << " " << f << " " << r << "," << col;
        }
    }
  }
  c.add(zenta::kRes, 9, 0, 1.0);  // a node beyond the planned count
  EXPECT_FALSE(zenta::plan_equations(c.table, 7, plan));
  static zenta::NodeMatrix y;
  EXPECT_FALSE(zenta::build_equations(plan, c.table, at(1.0), y));
}

TEST_P(NetworkEquations, EachEntrySumsItsStampsInTableOrder) {
  // Every slot filled, with node pairs repeated, reversed and closed on themselves, so that
  // entries take from one to hundreds of additions; values across decades, so that another
  // order of addition would round differently. The table must match stamping each branch
  // in turn into a cleared table, to the last bit.
  struct Case {
    const char* what;
    int nodes;
    bool one_entry;  // all but two slots on node 1 alone: every stamp into [1][1]
  };
  for (const Case& k : {Case{"random pairs", 5, false}, Case{"one entry", 1, true}}) {
    Circuit c;
    std::mt19937 gen(11);
    std::uniform_int_distribution<int> node(0, k.nodes);
    std::uniform_real_distribution<double> decade(-3.0, 3.0);
    c.add(zenta::kSig, 1, 0, 1.0, 30.0);
    c.add(zenta::kRes, 1, 0, 3.0);
    while (c.table.count < zenta::kBranchSlots) {
      const int plus = k.one_entry ? 1 : node(gen), minus = k.one_entry ? 1 : node(gen);
      const double scale = std::pow(10.0, decade(gen));
      if (c.table.count % 2 == 0) c.add(zenta::kRes, plus, minus, 7.0 * scale);
      else c.add(zenta::kCap, plus, minus, 1.0E-6 * scale);
    }
    c.nodes = k.nodes;
    c.convert();
    const double f = 1.0E3;
    std::array<std::array<cplx, zenta::kMatrixColumns>, zenta::kMaxNodes + 1> want{};
    auto add = [&want](int row, int col, cplx v) {
      if (row != 0 && col != 0) want[row][col] += v;
    };
    for (int j = 1; j <= c.table.count; ++j) {
      const zenta::BranchRecord& b = c.table.slot[j];
      const zenta::BranchCoefficients& co = c.table.coef[j];
      if (b.type_code == zenta::kSig) {
        add(b.plus_node, k.nodes + 1, {co.coef1, co.coef2});
        add(b.minus_node, k.nodes + 1, -cplx{co.coef1, co.coef2});
        continue;
      }
      const cplx v = b.type_code == zenta::kRes ? cplx{co.coef1, 0.0} : cplx{0.0, co.coef2 * f};
      add(b.minus_node, b.minus_node, v);
      add(b.plus_node, b.minus_node, -v);
      add(b.plus_node, b.plus_node, v);
      add(b.minus_node, b.plus_node, -v);
    }
    static zenta::NodeMatrix y;
    ASSERT_TRUE(zenta::build_equations(c.table, k.nodes, at(f), y)) << k.what;
    for (int r = 1; r <= k.nodes; ++r)
      for (int col = 1; col <= k.nodes + 1; ++col) {
        EXPECT_EQ(y.re[r][col], want[r][col].real()) << k.what << " " << r << "," << col;
        EXPECT_EQ(y.im[r][col], want[r][col].imag()) << k.what << " " << r << "," << col;
      }
  }
}

TEST(NetworkPaths, EveryPathGivesTheSameBits) {
  // A circuit of every kind of branch over a sweep, and random tables, solved on the
  // portable path and then on each other one: magnitude, phase and failure alike.
  Circuit c;
  c.add(zenta::kSig, 1, 0, 1.0E-3, 20.0);
  c.add(zenta::kIdc, 0, 2, 2.0E-3);
  c.add(zenta::kRes, 1, 0, 1000.0);
  c.add(zenta::kSrl, 1, 2, 10.0, 1.0E-3);
  c.add(zenta::kLq, 2, 3, 1.0E-3, 30.0);
  c.add(zenta::kCq, 3, 0, 1.0E-9, 80.0);
  c.add(zenta::kSrc, 3, 4, 5.0, 1.0E-8);
  c.add(zenta::kPrl, 4, 0, 100.0, 1.0E-4);
  c.transistor(4, 0, 5, 100.0, 1.0E6, 1.0E-3, 2.0E-5);
  c.add(zenta::kRes, 5, 0, 4700.0);
  c.line(5, 6, 0, 50.0, 0.66, 100.0, 1.0);
  c.amplifier(6, 0, 7, 0, 40.0, 1.0E4, 1.0E5, 100.0);
  c.add(zenta::kRes, 7, 0, 2000.0);
  c.add(zenta::kHfs, 1, 7, 3.0, 0.0, 5);
  c.transformer(7, 0, 0, 8, 1.0E-3, 3.0, 0.95);
  c.add(zenta::kRes, 8, 0, 600.0);
  c.convert();
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> value(-2.0, 2.0);
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  std::vector<std::pair<zenta::NodeMatrix, int>> tables;
  for (int nn : {2, 9, 17, 33, 40}) {
    zenta::NodeMatrix y{};
    for (int r = 1; r <= nn; ++r)
      for (int col = 1; col <= nn + 1; ++col) {
        if (chance(gen) > (col == r ? 0.95 : 0.25)) continue;
        y.re[r][col] = value(gen);
        y.im[r][col] = chance(gen) < 0.5 ? value(gen) : 0.0;
      }
    tables.emplace_back(y, nn);
  }
  struct Result {
    bool ok;
    double magnitude, phase;
  };
  auto run = [&](EliminationPath path) {
    EXPECT_TRUE(zenta::set_elimination_path(path));
    std::vector<Result> results;
    static zenta::NodeMatrix y;
    for (int kind : {1, 2}) {
      for (int step = 0; step <= 60; ++step) {
        const double f = step == 0 ? 0.0 : std::pow(10.0, 0.15 * step);
        for (int node = 1; node <= c.nodes; ++node) {
          Result r{false, 0.0, 0.0};
          r.ok = zenta::build_equations(c.table, c.nodes, at(f, kind, node), y) &&
                 zenta::solve_point(y, c.nodes, node, f, kHalfPi, r.magnitude, r.phase);
          results.push_back(r);
        }
      }
    }
    for (const auto& [table, nn] : tables) {
      for (int node = 1; node <= nn; ++node) {
        Result r{false, 0.0, 0.0};
        y = table;
        r.ok = zenta::solve_point(y, nn, node, 1.0, kHalfPi, r.magnitude, r.phase);
        results.push_back(r);
      }
    }
    return results;
  };
  const std::vector<Result> want = run(EliminationPath::portable);
  for (EliminationPath path : available_paths()) {
    const std::vector<Result> got = run(path);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].ok, want[i].ok) << static_cast<int>(path) << " point " << i;
      EXPECT_EQ(got[i].magnitude, want[i].magnitude) << static_cast<int>(path) << " point " << i;  // to the last bit
      EXPECT_EQ(got[i].phase, want[i].phase) << static_cast<int>(path) << " point " << i;
    }
  }
  zenta::set_elimination_path(EliminationPath::automatic);
  EXPECT_NE(zenta::elimination_path(), EliminationPath::automatic);
}

TEST(NetworkPaths, PathsThatThisProcessorLacksAreRefused) {
  EXPECT_TRUE(zenta::elimination_path_available(EliminationPath::portable));
  EXPECT_TRUE(zenta::set_elimination_path(EliminationPath::portable));
  if (!zenta::elimination_path_available(EliminationPath::avx2)) {
    EXPECT_FALSE(zenta::set_elimination_path(EliminationPath::avx2));
    EXPECT_EQ(zenta::elimination_path(), EliminationPath::portable);  // unchanged
  }
#if !defined(__x86_64__)
  EXPECT_FALSE(zenta::elimination_path_available(EliminationPath::avx2));
#endif
  zenta::set_elimination_path(EliminationPath::automatic);
}

// The solver's automatic path is the processor path: held to the portable forms with the
// trigonometric kernels, its own choice winning.
TEST(NetworkPaths, AutomaticFollowsTheProcessorPath) {
  ASSERT_TRUE(zt::set_processor_path(zt::ProcessorPath::portable));
  EXPECT_EQ(zenta::elimination_path(), EliminationPath::portable);
  if (zenta::set_elimination_path(EliminationPath::avx2)) {
    EXPECT_EQ(zenta::elimination_path(), EliminationPath::avx2);
  }
  zenta::set_elimination_path(EliminationPath::automatic);
  EXPECT_EQ(zenta::elimination_path(), EliminationPath::portable);
  ASSERT_TRUE(zt::set_processor_path(zt::ProcessorPath::automatic));
  const bool avx2 = zt::processor_path() == zt::ProcessorPath::avx2;
  EXPECT_EQ(zenta::elimination_path(), avx2 ? EliminationPath::avx2 : EliminationPath::portable);
}

// ---------------------------------------------------------------------------------------
// Floating nodes: groups that no element joins to node 0

// Every group found is truly undetermined: shifting its voltages together changes no
// current, that is the built equations' columns of the group sum to zero in every row.
// Each case also names the nodes that must be found.
TEST(FloatingNodes, GroupsWithoutAPathToNodeZero) {
  struct Case {
    const char* name;
    void (*fill)(Circuit&);
    std::vector<int> above_zero_hz, at_zero_hz;  // the floating nodes
  };
  const Case cases[] = {
      {"loop of R, C and L between 1 and 2 with its source",
       [](Circuit& c) {
         c.add(zenta::kSig, 1, 2, 1e-3);
         c.add(zenta::kRes, 1, 2, 3.3e3);
         c.add(zenta::kCap, 1, 2, 1.234e-9);
         c.add(zenta::kInd, 2, 1, 12.3e-3);
       },
       {1, 2}, {1, 2}},
      {"the same loop with a 100 MOhm leak",
       [](Circuit& c) {
         c.add(zenta::kSig, 1, 2, 1e-3);
         c.add(zenta::kRes, 1, 2, 3.3e3);
         c.add(zenta::kRes, 2, 0, 100e6);
       },
       {}, {}},
      {"a source to node 0 joins nothing",
       [](Circuit& c) {
         c.add(zenta::kSig, 1, 0, 1e-3);
         c.add(zenta::kRes, 1, 2, 1e3);
       },
       {1, 2}, {1, 2}},
      {"capacitors to node 0 are open at 0 Hz",
       [](Circuit& c) {
         c.add(zenta::kSig, 1, 2, 1e-3);
         c.add(zenta::kRes, 1, 2, 1e3);
         c.add(zenta::kCap, 1, 0, 1e-6);
         c.add(zenta::kSrc, 2, 0, 10.0, 1e-6);
         c.add(zenta::kRes, 3, 0, 1e3);
         c.add(zenta::kHfs, 3, 0, 5.0, 0.0, 3);  // reads the capacitor's current
       },
       {}, {1, 2}},
      {"the output of a controlled source is only driven",
       [](Circuit& c) {
         c.add(zenta::kSig, 1, 0, 1e-3);
         c.add(zenta::kRes, 1, 0, 1e3);
         c.add(zenta::kGms, 2, 3, 2e-3, 0.0, 2);
         c.add(zenta::kRes, 2, 3, 1e3);
       },
       {2, 3}, {2, 3}},
      {"a controlled source joins the nodes it reads",
       [](Circuit& c) {
         c.add(zenta::kSig, 1, 0, 1e-3);
         c.add(zenta::kRes, 1, 0, 1e3);
         c.add(zenta::kCap, 1, 2, 1e-6);
         c.add(zenta::kGms, 2, 0, 2e-3, 0.0, 3);  // across the capacitor, open at 0 Hz
       },
       {}, {}},
      {"a transformer's secondary without a return to node 0",
       [](Circuit& c) {
         c.add(zenta::kSig, 1, 0, 1e-3);
         c.add(zenta::kRes, 1, 0, 50.0);
         c.transformer(1, 0, 3, 2, 1e-3, 1.0, 0.99);
         c.add(zenta::kRes, 2, 3, 1e3);
       },
       {2, 3}, {2, 3}},
      {"a transistor stage, an amplifier and a line",
       [](Circuit& c) {
         c.add(zenta::kSig, 1, 0, 1e-3);
         c.add(zenta::kRes, 1, 0, 1e3);
         c.transistor(1, 0, 2, 100.0, 1e6, 1e-3, 1e-5);
         c.amplifier(2, 0, 3, 0, 80.0, 10.0, 1e6, 75.0);
         c.line(3, 4, 0, 50.0, 0.66, 100.0, 0.0);
       },
       {}, {}},
      {"open and unresolved branches join nothing",
       [](Circuit& c) {
         c.add(zenta::kSig, 1, 0, 1e-3);
         c.add(zenta::kRes, 1, 0, 1e3);
         c.add(zenta::kRes, 1, 2, 1e3, 0.0, -2);
         c.add(zenta::kRes, 2, 3, 1e3);
         c.add(zenta::kGms, 3, 0, 1e-3, 0.0, zenta::kLinkByName);
       },
       {2, 3}, {2, 3}},
      {"a resistor of zero value joins nothing",
       [](Circuit& c) {
         c.add(zenta::kSig, 1, 0, 1e-3);
         c.add(zenta::kRes, 1, 0, 0.0);
       },
       {1}, {1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for (bool dc : {false, true}) {
      SCOPED_TRACE(dc ? "0 Hz" : "1 kHz");
      Circuit c;
      k.fill(c);
      c.convert();
      zenta::FloatingNodes floating;
      zenta::find_floating_nodes(c.table, c.nodes, dc, floating);
      std::vector<int> found;
      for (int n = 1; n <= c.nodes; ++n)
        if (floating[n]) found.push_back(n);
      EXPECT_EQ(found, dc ? k.at_zero_hz : k.above_zero_hz);
      zenta::NodeMatrix y;
      ASSERT_TRUE(zenta::build_equations(c.table, c.nodes, at(dc ? 0.0 : 1e3), y));
      double largest = 0.0;
      for (int r = 1; r <= c.nodes; ++r)
        for (int col = 1; col <= c.nodes; ++col) largest = std::max(largest, std::abs(cplx(y.re[r][col], y.im[r][col])));
      for (int r = 1; r <= c.nodes; ++r) {
        cplx sum = 0.0;
        for (int n : found) sum += cplx(y.re[r][n], y.im[r][n]);
        EXPECT_LE(std::abs(sum), 1e-12 * largest) << "row " << r;
      }
      for (int n = 1; n <= c.nodes; ++n)
        EXPECT_EQ(zenta::node_floats(c.table, c.nodes, n, dc), floating[n]) << n;
    }
  }
}

}  // namespace
