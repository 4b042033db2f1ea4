// The check after the elimination, against solutions in extended precision worked out here:
// a circuit whose values span many decades, random ones like it, and systems that no solve
// in double precision can vouch for.
#include "circuit/guarded_solve.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <complex>
#include <random>
#include <vector>

#include "circuit/network.h"
#include "tests/circuit/test_circuit.h"

namespace {

using zenta::NodeMatrix;
using zenta::SolveCheck;
using zenta_test::Circuit;
using Wide = std::complex<double>;

constexpr double kHalfPi = 1.5707963267948966;

// Twice double precision, for the reference solutions: Dekker's sums and products.
struct Dd {
  double hi = 0.0, lo = 0.0;
};
Dd two_sum(double a, double b) {
  const double s = a + b, bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}
Dd normal(double hi, double lo) {
  const double s = hi + lo;
  return {s, lo - (s - hi)};
}
Dd operator+(Dd a, Dd b) {
  const Dd s = two_sum(a.hi, b.hi);
  return normal(s.hi, s.lo + a.lo + b.lo);
}
Dd operator-(Dd a) { return {-a.hi, -a.lo}; }
Dd operator-(Dd a, Dd b) { return a + (-b); }
void split(double a, double& hi, double& lo) {
  const double t = 134217729.0 * a;
  hi = t - (t - a);
  lo = a - hi;
}
Dd operator*(Dd a, Dd b) {
  const double p = a.hi * b.hi;
  double ah, al, bh, bl;
  split(a.hi, ah, al);
  split(b.hi, bh, bl);
  const double e = al * bl - (((p - ah * bh) - al * bh) - ah * bl);
  return normal(p, e + a.hi * b.lo + a.lo * b.hi);
}
Dd operator/(Dd a, Dd b) {
  const double q1 = a.hi / b.hi;
  const Dd r = a - b * Dd{q1, 0.0};
  const double q2 = r.hi / b.hi;
  const Dd r2 = r - b * Dd{q2, 0.0};
  return normal(q1, q2) + Dd{r2.hi / b.hi, 0.0};
}
struct Cdd {
  Dd re, im;
};
Cdd operator+(Cdd a, Cdd b) { return {a.re + b.re, a.im + b.im}; }
Cdd operator-(Cdd a, Cdd b) { return {a.re - b.re, a.im - b.im}; }
Cdd operator*(Cdd a, Cdd b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
Cdd operator/(Cdd a, Cdd b) {
  const Dd t = b.re * b.re + b.im * b.im;
  return {(a.re * b.re + a.im * b.im) / t, (a.im * b.re - a.re * b.im) / t};
}
double size(Cdd a) { return std::fabs(a.re.hi) + std::fabs(a.im.hi); }

// V(node) of rows 1..n of `y` by elimination with row exchanges in twice double
// precision, refined once; `settled` tells whether the correction was below 1E-13 of V.
std::complex<double> reference_voltage(const NodeMatrix& y, int n, int node, bool& settled) {
  using Rows = std::vector<std::vector<Cdd>>;
  Rows a(n, std::vector<Cdd>(n));
  std::vector<Cdd> b(n);
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < n; ++c) a[i][c] = {{y.re[i + 1][c + 1]}, {y.im[i + 1][c + 1]}};
    b[i] = {{y.re[i + 1][n + 1]}, {y.im[i + 1][n + 1]}};
  }
  auto solve = [&](std::vector<Cdd> rhs) {
    Rows m = a;
    for (int k = 0; k < n; ++k) {
      int best = k;
      for (int i = k + 1; i < n; ++i)
        if (size(m[i][k]) > size(m[best][k])) best = i;
      std::swap(m[k], m[best]);
      std::swap(rhs[k], rhs[best]);
      for (int i = k + 1; i < n; ++i) {
        const Cdd l = m[i][k] / m[k][k];
        for (int c = k; c < n; ++c) m[i][c] = m[i][c] - l * m[k][c];
        rhs[i] = rhs[i] - l * rhs[k];
      }
    }
    std::vector<Cdd> x(n);
    for (int k = n - 1; k >= 0; --k) {
      Cdd s = rhs[k];
      for (int c = k + 1; c < n; ++c) s = s - m[k][c] * x[c];
      x[k] = s / m[k][k];
    }
    return x;
  };
  std::vector<Cdd> x = solve(b);
  std::vector<Cdd> r(n);
  for (int i = 0; i < n; ++i) {
    r[i] = b[i];
    for (int c = 0; c < n; ++c) r[i] = r[i] - a[i][c] * x[c];
  }
  const std::vector<Cdd> d = solve(r);
  const Cdd v = x[node - 1] + d[node - 1];
  settled = size(d[node - 1]) < 1.0E-13 * size(v);
  return {v.re.hi + v.re.lo, v.im.hi + v.im.lo};
}

struct Checked {
  NodeMatrix built;                            // the equations as built, every entry
  double magnitude = 0.0, phase = 0.0;        // after the check
  double raw_magnitude = 0.0, raw_phase = 0.0;  // the elimination's own
  SolveCheck check = SolveCheck::kept;
  bool ok = false;
};

void solve_checked(const Circuit& c, int node, double freq, NodeMatrix& y, zenta::GuardScratch& g, Checked& out) {
  zenta::PointContext point;
  point.freq = freq;
  point.inverse_freq = freq == 0.0 ? 0.0 : 1.0 / freq;
  point.node_of_solution = node;
  out.ok = false;
  if (!zenta::build_equations(c.table, c.nodes, point, y)) return;
  out.built = y;
  zenta::keep_equations(y, c.nodes, g.kept[0]);
  if (!zenta::solve_point(y, c.nodes, node, freq, kHalfPi, out.raw_magnitude, out.raw_phase)) return;
  out.magnitude = out.raw_magnitude;
  out.phase = out.raw_phase;
  out.check = zenta::check_point(g.kept[0], y, c.nodes, node, freq, kHalfPi, g, out.magnitude, out.phase);
  out.ok = true;
}

double relative_error(double magnitude, double phase, Wide v) {
  const std::complex<double> got = std::polar(magnitude, phase);
  const std::complex<double> want{static_cast<double>(v.real()), static_cast<double>(v.imag())};
  return std::abs(got - want) / std::abs(want);
}

// Six branches 20 decades apart: |V| is 6.5816 MV at every point, at one phase.
Circuit decades_apart() {
  Circuit c;
  c.add(zenta::kRes, 1, 0, 9.651557E+09);
  const int l2 = c.add(zenta::kInd, 2, 1, 3.920246E-03);
  c.add(zenta::kHfs, 1, 2, -5.069808E+01, 0.0, l2);
  c.add(zenta::kInd, 1, 2, 2.146432E-11);
  c.add(zenta::kSig, 0, 2, 6.819258E-04, 72.13);
  c.convert();
  return c;
}

TEST(GuardedSolve, ValuesManyDecadesApartKeepTheirDigits) {
  Circuit c = decades_apart();
  static NodeMatrix y;
  static zenta::GuardScratch g;
  int wrong_before = 0;
  for (int i = 0; i < 29; ++i) {
    const double f = 1.741043E+05 + i * 3.054527E+05;
    SCOPED_TRACE("f = " + std::to_string(f));
    static Checked got;
    solve_checked(c, 2, f, y, g, got);
    ASSERT_TRUE(got.ok);
    bool settled = false;
    const Wide v = reference_voltage(got.built, c.nodes, 2, settled);
    ASSERT_TRUE(settled);
    EXPECT_NEAR(std::abs(v), 6.5816E6, 0.00005E6);
    EXPECT_LT(relative_error(got.magnitude, got.phase, v), 1.0E-10);
    EXPECT_NE(got.check, SolveCheck::inaccurate);
    if (relative_error(got.raw_magnitude, got.raw_phase, v) > 1.0E-6) ++wrong_before;
  }
  EXPECT_GT(wrong_before, 0);  // the elimination alone does lose digits here
}

// Random circuits with values 15 decades apart: every point is right to 1E-9 or says it
// cannot be; a point the elimination solves well keeps its bits.
TEST(GuardedSolve, RandomIllConditionedCircuitsAgreeWithExtendedPrecision) {
  std::mt19937 rng(20270103);
  std::uniform_real_distribution<double> decade(-7.5, 7.5);
  auto value = [&] { return std::pow(10.0, decade(rng)); };
  static NodeMatrix y;
  static zenta::GuardScratch g;
  int improved = 0, compared = 0;
  for (int trial = 0; trial < 200; ++trial) {
    Circuit c;
    const int nodes = 2 + static_cast<int>(rng() % 6);
    std::vector<int> passive;
    for (int k = 1; k <= nodes; ++k) {
      const int other = static_cast<int>(rng() % static_cast<unsigned>(k));
      const int type = std::array{zenta::kRes, zenta::kCap, zenta::kInd}[rng() % 3];
      passive.push_back(c.add(type, k, other, value()));
    }
    for (int extra = 0; extra < nodes; ++extra) {
      const int a = 1 + static_cast<int>(rng() % static_cast<unsigned>(nodes));
      const int b = static_cast<int>(rng() % static_cast<unsigned>(nodes + 1));
      if (a == b) continue;
      if (rng() % 3 == 0) {
        const int controller = passive[rng() % passive.size()];
        c.add(rng() % 2 == 0 ? zenta::kGms : zenta::kHfs, a, b, (rng() % 2 == 0 ? 1 : -1) * value(), 0.0, controller);
      } else {
        const int type = std::array{zenta::kRes, zenta::kCap, zenta::kInd}[rng() % 3];
        passive.push_back(c.add(type, a, b, value()));
      }
    }
    c.add(zenta::kSig, 0, 1 + static_cast<int>(rng() % static_cast<unsigned>(nodes)), 1.0E-3, 30.0);
    c.convert();
    for (double f : {1.0E2, 3.3E4, 1.0E7}) {
      static Checked got;
      solve_checked(c, nodes, f, y, g, got);
      if (!got.ok) continue;
      bool settled = false;
      const Wide v = reference_voltage(got.built, c.nodes, nodes, settled);
      if (!settled || !std::isfinite(std::abs(v)) || std::abs(v) == 0.0) continue;
      ++compared;
      SCOPED_TRACE("trial " + std::to_string(trial) + " f " + std::to_string(f));
      const double error = relative_error(got.magnitude, got.phase, v);
      if (got.check != SolveCheck::inaccurate) {
        EXPECT_LT(error, 1.0E-9) << "check " << static_cast<int>(got.check);
      }
      if (got.check == SolveCheck::kept) {
        EXPECT_EQ(got.magnitude, got.raw_magnitude);
        EXPECT_EQ(got.phase, got.raw_phase);
      } else if (relative_error(got.raw_magnitude, got.raw_phase, v) > 1.0E-6) {
        ++improved;
      }
    }
  }
  EXPECT_GT(compared, 400);
  EXPECT_GT(improved, 20);  // 96 of 518 here: the elimination alone was off by more than 1E-6
}

// Equations with no solution (the last row is the sum of two others, the currents are not):
// a point the elimination still solves from rounding residue is said to be inaccurate.
TEST(GuardedSolve, SingularEquationsAreReportedInaccurate) {
  const int n = 5;
  std::mt19937 rng(7);
  static NodeMatrix y;
  static zenta::GuardScratch g;
  for (int i = 1; i <= n; ++i) {
    y.re[i].fill(0.0);
    y.im[i].fill(0.0);
  }
  for (int i = 1; i < n; ++i)
    for (int col = 1; col <= n + 1; ++col) {
      y.re[i][col] = static_cast<double>(rng() % 19) - 9.0;
      y.im[i][col] = static_cast<double>(rng() % 19) - 9.0;
    }
  for (int col = 1; col <= n; ++col) y.re[n][col] = y.re[1][col] + y.re[3][col], y.im[n][col] = y.im[1][col] + y.im[3][col];
  y.re[n][n + 1] = 1.0 + y.re[1][n + 1] + y.re[3][n + 1];
  y.pattern_known = false;
  zenta::keep_equations(y, n, g.kept[0]);
  double magnitude = 0.0, phase = 0.0;
  if (zenta::solve_point(y, n, n, 1.0, kHalfPi, magnitude, phase)) {
    EXPECT_EQ(zenta::check_point(g.kept[0], y, n, n, 1.0, kHalfPi, g, magnitude, phase), SolveCheck::inaccurate);
  }
  zenta::NodeVector x;
  SolveCheck check = SolveCheck::kept;
  if (zenta::solve_all_checked(g.kept[0], n, g, x, check)) {
    EXPECT_EQ(check, SolveCheck::inaccurate);
  }
}

// The whole vector, for the exact delay: a small system solved by hand.
TEST(GuardedSolve, EveryNodeVoltageOfASmallSystem) {
  static NodeMatrix y;
  static zenta::GuardScratch g;
  for (int i = 1; i <= 2; ++i) {
    y.re[i].fill(0.0);
    y.im[i].fill(0.0);
  }
  // (2 + j) x1 - x2 = 1, -x1 + 2 x2 = 0: x1 = 2 / (3 + 2j), x2 = 1 / (3 + 2j).
  y.re[1][1] = 2.0, y.im[1][1] = 1.0, y.re[1][2] = -1.0, y.re[1][3] = 1.0;
  y.re[2][1] = -1.0, y.re[2][2] = 2.0;
  y.pattern_known = false;
  zenta::NodeVector x;
  SolveCheck check = SolveCheck::inaccurate;
  ASSERT_TRUE(zenta::solve_all_checked(y, 2, g, x, check));
  EXPECT_EQ(check, SolveCheck::kept);
  EXPECT_NEAR(std::abs(x[1] - 2.0 / std::complex<double>(3, 2)), 0.0, 1e-15);
  EXPECT_NEAR(std::abs(x[2] - 1.0 / std::complex<double>(3, 2)), 0.0, 1e-15);
  EXPECT_LT(zenta::backward_error(y, 2, x), 1.0E-15);
}

// --- a reduction kept for further right-hand sides ------------------------------------

// The random ill-conditioned circuits of the test above, built by plan.
Circuit random_circuit(std::mt19937& rng) {
  std::uniform_real_distribution<double> decade(-7.5, 7.5);
  auto value = [&] { return std::pow(10.0, decade(rng)); };
  Circuit c;
  const int nodes = 2 + static_cast<int>(rng() % 8);
  std::vector<int> passive;
  for (int k = 1; k <= nodes; ++k) {
    const int other = static_cast<int>(rng() % static_cast<unsigned>(k));
    passive.push_back(c.add(std::array{zenta::kRes, zenta::kCap, zenta::kInd}[rng() % 3], k, other, value()));
  }
  for (int extra = 0; extra < 2 * nodes; ++extra) {
    const int a = 1 + static_cast<int>(rng() % static_cast<unsigned>(nodes));
    const int b = static_cast<int>(rng() % static_cast<unsigned>(nodes + 1));
    if (a == b) continue;
    if (rng() % 4 == 0) {
      c.add(zenta::kHfs, a, b, (rng() % 2 == 0 ? 1 : -1) * value(), 0.0, passive[rng() % passive.size()]);
    } else {
      passive.push_back(c.add(std::array{zenta::kRes, zenta::kCap, zenta::kInd}[rng() % 3], a, b, value()));
    }
  }
  c.add(zenta::kSig, 0, 1 + static_cast<int>(rng() % static_cast<unsigned>(nodes)), 1.0E-3, 30.0);
  c.convert();
  return c;
}

// The circuit's equations at f, solved for its highest node, by its plan; `kept` is the
// copy of them that a kept reduction checks against.
bool built_at(const zenta::EquationPlan& plan, const Circuit& c, double f, NodeMatrix& table, NodeMatrix& kept) {
  zenta::PointContext point;
  point.freq = f;
  point.inverse_freq = 1.0 / f;
  point.node_of_solution = c.nodes;
  if (!zenta::build_equations(plan, c.table, point, table)) return false;
  zenta::keep_equations(table, c.nodes, kept);
  return true;
}

// Rows 1..n of `from`, every entry (outside a known pattern they are +0), read as a table
// of no pattern; `currents` as its last column, when given. `to` may be `from`.
void hand_filled(const NodeMatrix& from, int n, const zenta::NodeVector* currents, NodeMatrix& to) {
  for (int i = 1; i <= n; ++i) {
    for (int c = 0; c < zenta::kMatrixColumns; ++c) {
      const bool in_table = c >= 1 && c <= n + 1;
      to.re[i][c] = in_table ? from.re[i][c] : 0.0;
      to.im[i][c] = in_table ? from.im[i][c] : 0.0;
    }
    if (currents != nullptr) {
      to.re[i][n + 1] = (*currents)[static_cast<std::size_t>(i)].real();
      to.im[i][n + 1] = (*currents)[static_cast<std::size_t>(i)].imag();
    }
  }
  to.pattern_known = false;
}

bool same_bits(const zenta::NodeVector& a, const zenta::NodeVector& b, int n) {
  for (int k = 1; k <= n; ++k)
    if (std::bit_cast<std::array<std::uint64_t, 2>>(a[static_cast<std::size_t>(k)]) !=
        std::bit_cast<std::array<std::uint64_t, 2>>(b[static_cast<std::size_t>(k)]))
      return false;
  return true;
}

// One reduction for two right-hand sides gives what reducing again for each gives, bit for
// bit and with the same check, on every path of the arithmetic: refined points included,
// whose corrections substitute into the kept reduction too.
TEST(GuardedSolveKept, TwoRightHandSidesAsTwoReductionsBitForBit) {
  static NodeMatrix built, reference_table;
  static zenta::KeptReduction kept;
  static zenta::GuardScratch g, g_reference;
  static zenta::EquationPlan plan;
  int compared = 0, refined = 0, paths = 0;
  for (zenta::EliminationPath path : {zenta::EliminationPath::portable, zenta::EliminationPath::avx2}) {
    if (!zenta::set_elimination_path(path)) continue;
    ++paths;
    std::mt19937 rng(20270104);
    for (int trial = 0; trial < 150; ++trial) {
      const Circuit c = random_circuit(rng);
      const int n = c.nodes;
      ASSERT_TRUE(zenta::plan_equations(c.table, n, plan));
      for (double f : {1.0E2, 3.3E4, 1.0E7}) {
        SCOPED_TRACE("trial " + std::to_string(trial) + " f " + std::to_string(f));
        if (!built_at(plan, c, f, kept.table, built)) continue;
        hand_filled(kept.table, n, nullptr, reference_table);  // before its reduction
        zenta::NodeVector x, x_reference;
        SolveCheck check = SolveCheck::kept, check_reference = SolveCheck::kept;
        const bool solved = zenta::solve_all_kept(built, n, g, kept, x, check);
        ASSERT_EQ(solved, zenta::solve_all_checked(reference_table, n, g_reference, x_reference, check_reference));
        if (!solved) continue;
        EXPECT_EQ(check, check_reference);
        EXPECT_TRUE(same_bits(x, x_reference, n));
        // Currents of another size and phase at every node, none of them -0.
        zenta::NodeVector b{};
        for (int k = 1; k <= n; ++k) b[static_cast<std::size_t>(k)] = {std::ldexp(1.0 + k, -k), 0.25 - k};
        hand_filled(reference_table, n, &b, reference_table);
        ASSERT_EQ(zenta::solve_again_checked(built, n, b, g, kept, x, check),
                  zenta::solve_all_checked(reference_table, n, g_reference, x_reference, check_reference));
        EXPECT_EQ(check, check_reference);
        EXPECT_TRUE(same_bits(x, x_reference, n));
        ++compared;
        refined += check != SolveCheck::kept;
      }
    }
  }
  zenta::set_elimination_path(zenta::EliminationPath::automatic);
  EXPECT_GT(compared, 300 * paths);  // a processor without AVX2 runs the portable path alone
  EXPECT_GT(refined, 10 * paths);    // the corrections ran by substitution, not only the first solves
}

// A zero pivot leaves no reduction to keep: both solves are those of solve_all_checked.
TEST(GuardedSolveKept, ZeroPivotFallsBackToTheSolveWithRowExchanges) {
  static NodeMatrix built, reference_table;
  static zenta::KeptReduction kept;
  static zenta::GuardScratch g, g_reference;
  const int n = 2;
  for (NodeMatrix* y : {&kept.table, &built}) {
    for (int i = 1; i <= n; ++i) {
      y->re[i].fill(0.0);
      y->im[i].fill(0.0);
    }
    // x2 = 1, x1 + x2 = 3: the first pivot is 0.
    y->re[1][2] = 1.0, y->re[1][3] = 1.0;
    y->re[2][1] = 1.0, y->re[2][2] = 1.0, y->re[2][3] = 3.0;
    y->pattern_known = false;
  }
  zenta::NodeVector x, x_reference;
  SolveCheck check = SolveCheck::kept, check_reference = SolveCheck::kept;
  ASSERT_TRUE(zenta::solve_all_kept(built, n, g, kept, x, check));
  EXPECT_FALSE(kept.usable);
  EXPECT_EQ(check, SolveCheck::pivoted);
  EXPECT_EQ(x[1], zenta::Complex(2.0, 0.0));
  EXPECT_EQ(x[2], zenta::Complex(1.0, 0.0));
  const zenta::NodeVector b{zenta::Complex{}, zenta::Complex{2.0, 1.0}, zenta::Complex{5.0, 0.0}};
  hand_filled(built, n, &b, reference_table);
  ASSERT_TRUE(zenta::solve_again_checked(built, n, b, g, kept, x, check));
  ASSERT_TRUE(zenta::solve_all_checked(reference_table, n, g_reference, x_reference, check_reference));
  EXPECT_EQ(check, check_reference);
  EXPECT_TRUE(same_bits(x, x_reference, n));
  EXPECT_EQ(x[2], zenta::Complex(2.0, 1.0));
  EXPECT_EQ(x[1], zenta::Complex(3.0, -1.0));
}

// The residual in twice the working precision, two parts side by side, against the sums
// written out one product at a time: the same bits, row for row.
TEST(GuardedSolve, ResidualPartsSideBySideMatchOneAtATime) {
  auto two_sum = [](double a, double b, double& e) {
    const double s = a + b, bb = s - a;
    e = (a - (s - bb)) + (b - bb);
    return s;
  };
  auto split = [](double a, double& hi, double& lo) {
    const double t = 134217729.0 * a;
    hi = t - (t - a);
    lo = a - hi;
  };
  struct Sum {
    double hi = 0.0, lo = 0.0;
  };
  auto add = [&](Sum& acc, double x) {
    double e;
    acc.hi = two_sum(acc.hi, x, e);
    acc.lo += e;
  };
  auto add_product = [&](Sum& acc, double a, double b) {
    const double p = a * b;
    double ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    const double e = al * bl - (((p - ah * bh) - al * bh) - ah * bl);
    add(acc, p);
    acc.lo += e;
  };
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> decade(-12.0, 12.0);
  auto value = [&] { return (rng() % 2 == 0 ? 1 : -1) * std::pow(10.0, decade(rng)); };
  static NodeMatrix y;
  for (int trial = 0; trial < 50; ++trial) {
    const int n = 1 + static_cast<int>(rng() % 40);
    zenta::NodeVector x{}, r{};
    for (int i = 1; i <= n; ++i) {
      y.re[i].fill(0.0);
      y.im[i].fill(0.0);
      for (int c = 1; c <= n + 1; ++c)
        if (rng() % 3 != 0) y.re[i][c] = value(), y.im[i][c] = rng() % 4 == 0 ? 0.0 : value();
      x[static_cast<std::size_t>(i)] = {value(), value()};
    }
    y.pattern_known = false;
    zenta::backward_error(y, n, x, &r);
    for (int i = 1; i <= n; ++i) {
      Sum re, im;
      add(re, y.re[i][n + 1]);
      add(im, y.im[i][n + 1]);
      for (int c = 1; c <= n; ++c) {
        const double ar = y.re[i][c], ai = y.im[i][c];
        const double xr = x[static_cast<std::size_t>(c)].real(), xi = x[static_cast<std::size_t>(c)].imag();
        add_product(re, -ar, xr);
        add_product(re, ai, xi);
        add_product(im, -ar, xi);
        add_product(im, -ai, xr);
      }
      EXPECT_EQ(std::bit_cast<std::uint64_t>(r[static_cast<std::size_t>(i)].real()), std::bit_cast<std::uint64_t>(re.hi + re.lo))
          << "trial " << trial << " row " << i;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(r[static_cast<std::size_t>(i)].imag()), std::bit_cast<std::uint64_t>(im.hi + im.lo))
          << "trial " << trial << " row " << i;
    }
  }
}

}  // namespace

// --- the transposed equations by a kept reduction's factors -----------------------------

namespace {

// Rows 1..n of A^T with b as its last column and A^T's pattern, from A as built.
void transposed_of(const NodeMatrix& a, int n, const zenta::NodeVector& b, NodeMatrix& to) {
  for (int i = 0; i <= n; ++i) {
    to.re[i].fill(0.0);
    to.im[i].fill(0.0);
    to.pattern[static_cast<std::size_t>(i)] = 0;
  }
  for (int r = 1; r <= n; ++r)
    for (int c = 1; c <= n; ++c) {
      if ((a.pattern[static_cast<std::size_t>(r)] >> c & 1) == 0) continue;
      to.re[c][r] = a.re[r][c];
      to.im[c][r] = a.im[r][c];
      to.pattern[static_cast<std::size_t>(c)] |= std::uint64_t{1} << r;
    }
  for (int c = 1; c <= n; ++c) {
    to.re[c][n + 1] = b[static_cast<std::size_t>(c)].real();
    to.im[c][n + 1] = b[static_cast<std::size_t>(c)].imag();
    to.pattern[static_cast<std::size_t>(c)] |= std::uint64_t{1} << (n + 1);
  }
  to.pattern_known = true;
}

}  // namespace

// A^T y = b by the factors of A's kept reduction, on the ill-conditioned random circuits
// (controlled sources make A and A^T differ): where the check vouches for y, every node
// agrees with the transposed equations solved in twice double precision; the residual
// against A^T is the one of the table transposed, bit for bit.
TEST(GuardedSolveKept, TransposedEquationsByTheFactorsAgreeWithExtendedPrecision) {
  static NodeMatrix built, transposed;
  static zenta::KeptReduction kept;
  static zenta::GuardScratch g;
  static zenta::EquationPlan plan;
  std::mt19937 rng(20270105);
  int compared = 0, refined = 0, asymmetric = 0, declined = 0;
  for (int trial = 0; trial < 150; ++trial) {
    const Circuit c = random_circuit(rng);
    const int n = c.nodes;
    ASSERT_TRUE(zenta::plan_equations(c.table, n, plan));
    for (double f : {1.0E2, 3.3E4, 1.0E7}) {
      SCOPED_TRACE("trial " + std::to_string(trial) + " f " + std::to_string(f));
      if (!built_at(plan, c, f, kept.table, built)) continue;
      zenta::NodeVector x, y, b{};
      SolveCheck check = SolveCheck::kept;
      if (!zenta::solve_all_kept(built, n, g, kept, x, check)) continue;
      for (int k = 1; k <= n; ++k) b[static_cast<std::size_t>(k)] = {std::ldexp(1.0 + k, -k), 0.25 - k};
      transposed_of(built, n, b, transposed);
      bool own_transpose = true;
      for (int r = 1; r <= n; ++r)
        for (int col = 1; col <= n; ++col)
          own_transpose = own_transpose && transposed.re[r][col] == (built.pattern[r] >> col & 1 ? built.re[r][col] : 0.0);
      asymmetric += !own_transpose;
      if (!zenta::solve_transposed_checked(built, n, b, g, kept, y, check)) {
        EXPECT_FALSE(kept.usable && check != SolveCheck::inaccurate);
        ++declined;
        continue;
      }
      ASSERT_NE(check, SolveCheck::inaccurate);
      zenta::NodeVector r_t, r_ref;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(zenta::backward_error_transposed(built, n, b, y, &r_t)),
                std::bit_cast<std::uint64_t>(zenta::backward_error(transposed, n, y, &r_ref)));
      EXPECT_TRUE(same_bits(r_t, r_ref, n));
      double largest = 0.0;
      std::vector<Wide> want(static_cast<std::size_t>(n) + 1);
      bool settled_all = true;
      for (int k = 1; k <= n; ++k) {
        bool settled = false;
        want[static_cast<std::size_t>(k)] = reference_voltage(transposed, n, k, settled);
        settled_all = settled_all && settled;
        largest = std::max(largest, std::abs(want[static_cast<std::size_t>(k)]));
      }
      if (!settled_all || !(largest > 0.0) || !std::isfinite(largest)) continue;
      for (int k = 1; k <= n; ++k)
        EXPECT_LT(std::abs(y[static_cast<std::size_t>(k)] - want[static_cast<std::size_t>(k)]), 1.0E-9 * largest)
            << "node " << k << " check " << static_cast<int>(check);
      ++compared;
      refined += check == SolveCheck::refined;
    }
  }
  EXPECT_GT(compared, 300);
  EXPECT_GT(asymmetric, 100);  // most tables are not their own transpose
  EXPECT_GT(refined, 20);  // 220 of 411 here: the screen failed and refinement by the factors made it good
  EXPECT_LT(declined, compared / 8);  // 38 here, left to a reduction of A^T
}

// A zero pivot leaves no factors: the transposed solve declines, for the caller to reduce A^T.
TEST(GuardedSolveKept, TransposedEquationsWithoutFactorsAreDeclined) {
  static NodeMatrix built;
  static zenta::KeptReduction kept;
  static zenta::GuardScratch g;
  for (NodeMatrix* y : {&kept.table, &built}) {
    for (int i = 1; i <= 2; ++i) {
      y->re[i].fill(0.0);
      y->im[i].fill(0.0);
    }
    y->re[1][2] = 1.0, y->re[1][3] = 1.0;
    y->re[2][1] = 1.0, y->re[2][2] = 1.0, y->re[2][3] = 3.0;
    y->pattern_known = false;
  }
  zenta::NodeVector x, y;
  SolveCheck check = SolveCheck::kept;
  ASSERT_TRUE(zenta::solve_all_kept(built, 2, g, kept, x, check));
  const zenta::NodeVector b{zenta::Complex{}, zenta::Complex{1.0, 0.0}, zenta::Complex{}};
  EXPECT_FALSE(zenta::solve_transposed_checked(built, 2, b, g, kept, y, check));
  EXPECT_EQ(check, SolveCheck::inaccurate);
}

// Two right-hand sides side by side give what each gives alone, bit for bit, with the same
// check: screens that pass, and screens that fail and send one of them on alone.
TEST(GuardedSolveKept, TwoRightHandSidesSideBySideAsEachAlone) {
  static NodeMatrix built;
  static zenta::KeptReduction kept;
  static zenta::GuardScratch g;
  static zenta::EquationPlan plan;
  std::mt19937 rng(20270106);
  int compared = 0, alone = 0;
  for (int trial = 0; trial < 150; ++trial) {
    const Circuit c = random_circuit(rng);
    const int n = c.nodes;
    ASSERT_TRUE(zenta::plan_equations(c.table, n, plan));
    for (double f : {1.0E2, 3.3E4, 1.0E7}) {
      SCOPED_TRACE("trial " + std::to_string(trial) + " f " + std::to_string(f));
      if (!built_at(plan, c, f, kept.table, built)) continue;
      zenta::NodeVector x, b0{}, b1{};
      SolveCheck check = SolveCheck::kept;
      if (!zenta::solve_all_kept(built, n, g, kept, x, check)) continue;
      b0[static_cast<std::size_t>(n)] = 1.0;
      for (int k = 1; k <= n; ++k) b1[static_cast<std::size_t>(k)] = {std::ldexp(1.0 + k, -k), 0.25 - k};
      zenta::NodeVector y0, y1, want0, want1;
      std::array<SolveCheck, 2> checks{SolveCheck::inaccurate, SolveCheck::inaccurate};
      std::array<bool, 2> solved{};
      zenta::solve_two_again_checked(built, n, {&b0, &b1}, g, kept, {&y0, &y1}, checks, solved);
      SolveCheck check0 = SolveCheck::inaccurate, check1 = SolveCheck::inaccurate;
      ASSERT_EQ(solved[0], zenta::solve_again_checked(built, n, b0, g, kept, want0, check0));
      ASSERT_EQ(solved[1], zenta::solve_again_checked(built, n, b1, g, kept, want1, check1));
      if (solved[0]) {
        EXPECT_EQ(checks[0], check0);
        EXPECT_TRUE(same_bits(y0, want0, n));
      }
      if (solved[1]) {
        EXPECT_EQ(checks[1], check1);
        EXPECT_TRUE(same_bits(y1, want1, n));
      }
      ++compared;
      alone += (solved[0] && check0 != SolveCheck::kept) + (solved[1] && check1 != SolveCheck::kept);
    }
  }
  EXPECT_GT(compared, 300);
  EXPECT_GT(alone, 20);
}
