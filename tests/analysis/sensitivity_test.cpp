// The adjoint's sensitivities against closed forms and against Richardson-extrapolated
// central differences of the suite's own solver, for every value of every type.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/sensitivity.h"
#include "tests/analysis/analysis_support.h"
#include "tests/circuit/test_circuit.h"

namespace {

using analysis_test::kDegreesPerRadian;
using analysis_test::kTwoPi;
using Complex = std::complex<double>;

// V (or Z) and the exact delay of `table` at f, by the suite's equations and solve.
struct Solved {
  bool ok = false, has_delay = false;
  Complex v;
  double delay = 0.0;
};

Solved solve(const zenta::BranchTable& table, int nodes, int node, bool impedance, double f) {
  za::SensitivityRun run;
  za::prepare_run(run, table, nodes, node, impedance, kTwoPi, kDegreesPerRadian);
  auto tables = za::new_sensitivity_tables();
  za::PointSensitivities out;
  za::point_sensitivities(run, *tables, f, out);
  return {out.ok, out.has_delay, out.v, out.delay};
}

// (4 D(h/2) - D(h)) / 3 of the central difference D over a relative step h of the value.
template <typename F>
auto richardson(double value, double h, F at) {
  auto d = [&](double step) { return (at(value + step) - at(value - step)) / (2.0 * step); };
  const double step = value != 0.0 ? value * h : h;
  return (4.0 * d(step / 2.0) - d(step)) / 3.0;
}

// Every parameter of the circuit of every type, at 0 Hz and three frequencies, for the
// voltage run and the impedance run: dV/dp and d tau / d ln p.
TEST(Sensitivity, EveryValueOfEveryTypeAgreesWithRichardsonDifferences) {
  const auto program = analysis_test::entered(false);
  const zenta::BranchTable& table = program->branches;
  const int nodes = program->state.node_count, node = program->state.node_of_solution;
  ASSERT_EQ(nodes, 2);
  for (const bool impedance : {false, true}) {
    za::SensitivityRun run;
    ASSERT_TRUE(za::prepare_run(run, table, nodes, node, impedance, kTwoPi, kDegreesPerRadian));
    ASSERT_EQ(run.parameters.size(), 35u);
    auto tables = za::new_sensitivity_tables();
    for (const double f : {0.0, 1.0e3, 1.0e5, 3.0e7}) {
      za::PointSensitivities out;
      za::point_sensitivities(run, *tables, f, out);
      ASSERT_TRUE(out.ok) << f;
      EXPECT_EQ(out.has_delay, f > 0.0) << f;
      for (std::size_t i = 0; i < run.parameters.size(); ++i) {
        const za::Parameter& p = run.parameters[i];
        SCOPED_TRACE(p.name + "." + std::to_string(p.value_index) + " (" + std::string(p.parameter) + ") at " +
                     std::to_string(f) + (impedance ? " Hz, impedance" : " Hz"));
        auto changed = [&](double value) {
          zenta::BranchTable t = table;
          const za::ParameterValue pv{p.slot, p.value_index, value};
          EXPECT_EQ(za::set_parameters(t, {&pv, 1}, kTwoPi, kDegreesPerRadian), za::SetStatus::ok);
          return solve(t, nodes, node, impedance, f);
        };
        const Complex want = richardson(p.value, 1e-3, [&](double value) { return changed(value).v; });
        const za::Sensitivity& s = out.of[i];
        // In units of S = d ln V / d ln p, so that a small sensitivity, whose difference
        // carries the solver's rounding over a small change of V, is held to the same.
        const double scale = std::abs(out.v) / (p.per_degree ? 1.0 : std::abs(p.value));
        EXPECT_LT(std::abs(s.dv - want), 1e-7 * scale + 1e-9 * std::abs(want)) << s.dv << " want " << want;
        if (!out.has_delay) {
          EXPECT_TRUE(std::isnan(s.ddelay_s));
          continue;
        }
        const double d_tau = richardson(p.value, 1e-3, [&](double value) { return changed(value).delay; }) *
                             (p.per_degree ? 1.0 : p.value);
        EXPECT_NEAR(s.ddelay_s, d_tau, 1e-6 * std::abs(out.delay) + 1e-6 * std::abs(d_tau) + 1e-18)
            << "delay " << out.delay;
        // The log forms follow from dV.
        const double scale_p = p.per_degree ? 1.0 : p.value;
        // Relative to |dV/V| itself: where its real part cancels (a phase moves no magnitude)
        // the two quotients' roundings are all that is left.
        const std::complex<double> ratio = s.dv / out.v;
        EXPECT_NEAR(s.s_mag, ratio.real() * scale_p, 1e-12 * (std::abs(ratio) * std::abs(scale_p) + 1e-12));
      }
    }
  }
}

// An RC driven by a current source: a 1 A source into R with C to ground is V = 1 / (1/R + j w C) = R / (1 + j w R C) = R H. Per unit of
// the impedance-normalised transfer H = 1 / (1 + j w R C): dH/dR = -j w C H^2,
// dH/dC = -j w R H^2.
TEST(Sensitivity, RcClosedForms) {
  zenta_test::Circuit c;
  const double r = 1.5e3, cap = 2.2e-8;
  c.add(zenta::kSig, 1, 0, 1.0, 0.0);
  c.add(zenta::kRes, 1, 0, r);
  c.add(zenta::kCap, 1, 0, cap);
  c.convert();
  za::SensitivityRun run;
  ASSERT_TRUE(za::prepare_run(run, c.table, 1, 1, false, kTwoPi, kDegreesPerRadian));
  ASSERT_EQ(run.parameters.size(), 4u);  // I, phase, R, C
  auto tables = za::new_sensitivity_tables();
  for (const double f : {10.0, 1.0 / (kTwoPi * r * cap), 1.0e6}) {
    za::PointSensitivities out;
    za::point_sensitivities(run, *tables, f, out);
    ASSERT_TRUE(out.ok);
    const double w = kTwoPi * f;
    const Complex j{0.0, 1.0};
    const Complex h = 1.0 / (1.0 + j * w * r * cap);
    // V = R H: dV/dR = H + R dH/dR, dV/dC = R dH/dC.
    const Complex dh_dr = -j * w * cap * h * h, dh_dc = -j * w * r * h * h;
    EXPECT_LT(std::abs(out.of[2].dv - (h + r * dh_dr)), 1e-12 * std::abs(h)) << f;
    EXPECT_LT(std::abs(out.of[3].dv - r * dh_dc), 1e-12 * std::abs(r * dh_dc)) << f;
    // The source: dV/dI = V / I, and per degree of its phase j V pi / 180.
    EXPECT_LT(std::abs(out.of[0].dv - out.v), 1e-14 * std::abs(out.v));
    EXPECT_NEAR(out.of[1].dphase_deg, 1.0, 1e-12);
    EXPECT_NEAR(out.of[1].s_mag, 0.0, 1e-12);
    // tau = R C / (1 + (w R C)^2): d tau / d ln R = tau (1 - (wRC)^2) / (1 + (wRC)^2).
    const double x = w * r * cap, tau = r * cap / (1.0 + x * x);
    EXPECT_NEAR(out.delay, tau, 1e-12 * tau);
    EXPECT_NEAR(out.of[2].ddelay_s, tau * (1.0 - x * x) / (1.0 + x * x), 1e-10 * tau);
    EXPECT_NEAR(out.of[3].ddelay_s, tau * (1.0 - x * x) / (1.0 + x * x), 1e-10 * tau);
  }
}

// A parallel RLC tank fed by a current: its response is a function of w / w0 alone, with
// w0 = 1 / sqrt(L C) and d w0 / dL = -w0 / (2 L), so that at w0 a change of L moves the
// phase as a change of frequency does: d phi / d ln L = -(d phi / d ln w) d ln w0 / d ln L,
// with d phi / d ln w = -w0 tau (tau the exact delay).
TEST(Sensitivity, LcTankResonanceMovesWithL) {
  zenta_test::Circuit c;
  const double r = 1.0e3, l = 1.0e-3, cap = 1.0e-7;
  c.add(zenta::kSig, 1, 0, 1.0, 0.0);
  c.add(zenta::kRes, 1, 0, r);
  c.add(zenta::kInd, 1, 0, l);
  c.add(zenta::kCap, 1, 0, cap);
  c.convert();
  za::SensitivityRun run;
  ASSERT_TRUE(za::prepare_run(run, c.table, 1, 1, false, kTwoPi, kDegreesPerRadian));
  auto tables = za::new_sensitivity_tables();
  const double w0 = 1.0 / std::sqrt(l * cap), f0 = w0 / kTwoPi;
  za::PointSensitivities out;
  za::point_sensitivities(run, *tables, f0, out);
  ASSERT_TRUE(out.ok && out.has_delay);
  const double dphi_dlnw = -w0 * out.delay;
  const double dlnw0_dlnl = -0.5;  // d w0 / dL = -w0 / (2 L)
  const double want = -dphi_dlnw * dlnw0_dlnl * kDegreesPerRadian;
  EXPECT_NEAR(out.of[3].dphase_deg, want, 1e-9 * std::abs(want));
  EXPECT_NEAR(out.of[4].dphase_deg, want, 1e-9 * std::abs(want));  // C moves w0 the same way
  // At resonance |V| = R whatever L: no first-order change of magnitude.
  EXPECT_NEAR(out.of[3].s_mag, 0.0, 1e-9);
}

}  // namespace

namespace {

// The bits of every field of a point's sensitivities, those of parameters 0..count.
std::vector<std::uint64_t> bits_of(const za::PointSensitivities& out, std::size_t count) {
  std::vector<std::uint64_t> bits;
  auto put = [&](double x) { bits.push_back(std::bit_cast<std::uint64_t>(x)); };
  put(out.v.real()), put(out.v.imag()), put(out.dv_df.real()), put(out.dv_df.imag()), put(out.delay);
  for (std::size_t i = 0; i < count; ++i) {
    const za::Sensitivity& s = out.of[i];
    put(s.s_mag), put(s.dphase_deg), put(s.ddelay_s), put(s.dv.real()), put(s.dv.imag());
  }
  return bits;
}

}  // namespace

// A table equal to its transpose is solved for lambda and mu on its own reduction. A
// controlled source of gain 0 adds only zeros, entries outside the pattern count as +0, so
// the ladder's table stays symmetric with it and gives the same bits: the source's own
// parameters are the only difference.
TEST(Sensitivity, SymmetricTableGivesTheBitsOfTheTransposedReduction) {
  zenta_test::Circuit passive;
  passive.add(zenta::kSig, 1, 0, 1.0, 30.0);
  passive.add(zenta::kRes, 1, 0, 50.0);
  for (int n = 1; n < 6; ++n) {
    passive.add(zenta::kRes, n, n + 1, 100.0 * n);
    passive.add(n % 2 == 0 ? zenta::kInd : zenta::kCap, n + 1, 0, 1.0e-6 * n);
  }
  passive.add(zenta::kRes, 6, 0, 1.0e4);
  zenta_test::Circuit controlled = passive;
  controlled.add(zenta::kGms, 5, 0, 0.0, 0.0, 3);  // from node 5, controlled across slot 3 (nodes 1, 2)
  passive.convert();
  controlled.convert();
  for (const bool impedance : {false, true}) {
    for (const int node : {6, 3}) {
      za::SensitivityRun a, b;
      ASSERT_TRUE(za::prepare_run(a, passive.table, 6, node, impedance, kTwoPi, kDegreesPerRadian));
      ASSERT_TRUE(za::prepare_run(b, controlled.table, 6, node, impedance, kTwoPi, kDegreesPerRadian));
      ASSERT_GT(b.parameters.size(), a.parameters.size());
      auto ta = za::new_sensitivity_tables(), tb = za::new_sensitivity_tables();
      for (const double f : {0.0, 1.0e3, 2.0e5, 3.0e7}) {
        za::PointSensitivities oa, ob;
        za::point_sensitivities(a, *ta, f, oa);
        za::point_sensitivities(b, *tb, f, ob);
        ASSERT_TRUE(oa.ok && ob.ok) << f;
        EXPECT_EQ(oa.has_delay, ob.has_delay) << f;
        EXPECT_EQ(bits_of(oa, a.parameters.size()), bits_of(ob, a.parameters.size()))
            << f << (impedance ? " Hz, impedance, node " : " Hz, node ") << node;
      }
    }
  }
}
