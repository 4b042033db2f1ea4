// The derived columns of the tables: dB truncated to hundredths, phase zeroed at 0 Hz for
// the frequency response only, and the group delay with phase jumps over half a turn folded.
#include <gtest/gtest.h>

#include <cmath>

#include "circuit/analysis.h"
#include "circuit/derived_columns.h"
#include "circuit/program.h"
#include "config/config_file.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Columns : ::testing::Test {
  zenta::Program p;
  zenta::DerivedColumns d;
  void SetUp() override { p.config = zcfg::standard_configuration(false); }
  void sweep(double low, double high, double step, int count, int kind) {
    p.limits.freq_min = low;
    p.limits.freq_max = high;
    p.limits.freq_step = step;
    p.limits.point_count = count;
    p.limits.result_kind = kind;
  }
};

TEST_F(Columns, PhaseStepAcrossHalfATurnIsFolded) {
  sweep(100.0, 200.0, 100.0, 2, 1);
  p.results.result_mag[1] = p.results.result_mag[2] = 1.0;
  p.results.result_phase[1] = 170.0 * kPi / 180.0;
  p.results.result_phase[2] = -170.0 * kPi / 180.0;
  zenta::derive_columns(p, d);
  // 20 degrees over 100 Hz, not 340.
  EXPECT_NEAR(d.group_delay[2], (20.0 / 360.0) / 100.0, 1e-15);
  EXPECT_DOUBLE_EQ(d.phase_deg[1], 170.0);
}

TEST_F(Columns, DecibelsTruncateTowardZeroAndZeroVoltsShowZero) {
  sweep(10.0, 30.0, 10.0, 3, 1);
  p.results.result_mag[1] = 0.5;     // -6.0206 db
  p.results.result_mag[2] = 0.0;     // no level at all
  p.results.result_mag[3] = 1.4454;  // +3.1999 db
  zenta::derive_columns(p, d);
  EXPECT_DOUBLE_EQ(d.level_db[1], -6.02);
  EXPECT_DOUBLE_EQ(d.level_db[2], 0.0);
  EXPECT_DOUBLE_EQ(d.level_db[3], 3.19);
  p.state.reference_voltage = 0.5;
  zenta::derive_columns(p, d);
  EXPECT_DOUBLE_EQ(d.level_db[1], 0.0);
}

TEST_F(Columns, LogSweepDelayUsesEachStepsOwnWidth) {
  sweep(10.0, 1000.0, -10.0, 3, 1);  // 10, 100, 1000 Hz
  for (int k = 1; k <= 3; ++k) p.results.result_mag[k] = 1.0;
  p.results.result_phase[1] = 0.0;
  p.results.result_phase[2] = -0.1;
  p.results.result_phase[3] = -0.3;
  zenta::derive_columns(p, d);
  EXPECT_NEAR(d.frequency[3], 1000.0, 1e-9);
  EXPECT_NEAR(d.group_delay[2], 0.1 / (90.0 * 2 * kPi), 1e-15);
  EXPECT_NEAR(d.group_delay[3], 0.2 / (900.0 * 2 * kPi), 1e-15);
}

// A phase that differs from the one before by rounding alone (a constant phase, solved
// twice) has no delay; a difference just above what the phases vouch for has its own.
TEST_F(Columns, PhaseDifferenceWithinRoundingIsNoDelay) {
  sweep(1.0E5, 3.0E5, 1.0E5, 3, 1);
  for (int k = 1; k <= 3; ++k) p.results.result_mag[k] = 1.0;
  const double phi = -107.87 * kPi / 180.0;
  p.results.result_phase[1] = phi;
  p.results.result_phase[2] = std::nextafter(std::nextafter(phi, 0.0), 0.0);  // two units in the last place
  p.results.result_phase[3] = p.results.result_phase[2] * (1.0 + 0x1p-40);
  zenta::derive_columns(p, d);
  EXPECT_EQ(d.group_delay[2], 0.0);
  EXPECT_GT(d.group_delay[3], 0.0);
}

TEST_F(Columns, ZeroHertzPhaseIsZeroedForTheResponseOnly) {
  sweep(0.0, 0.0, 0.0, 1, 1);
  p.results.result_mag[1] = -2.0;
  p.results.result_phase[1] = kPi;
  zenta::derive_columns(p, d);
  EXPECT_DOUBLE_EQ(d.phase_deg[1], 0.0);
  EXPECT_DOUBLE_EQ(d.output_voltage[1], -2.0);
  p.limits.result_kind = 2;
  zenta::derive_columns(p, d);
  EXPECT_NEAR(d.phase_deg[1], 180.0, 1e-12);
  // The magnitude keeps its sign; the real part of -2 takes it once, not from both the
  // sign and the cosine of pi.
  EXPECT_DOUBLE_EQ(d.impedance[1], -2.0);
  EXPECT_NEAR(d.resistance[1], -2.0, 1e-12);
  EXPECT_NEAR(d.reactance[1], 0.0, 1e-12);
}

// A negative resistance seen at the node: the same real part at 0 Hz as above it.
TEST_F(Columns, NegativeImpedanceHasOneRealPartAtEveryFrequency) {
  sweep(0.0, 2000.0, 1000.0, 3, 2);
  p.results.result_mag[1] = -1000.0;  // 0 Hz: signed
  p.results.result_phase[1] = kPi;
  p.results.result_mag[2] = p.results.result_mag[3] = 1000.0;
  p.results.result_phase[2] = p.results.result_phase[3] = -kPi;
  zenta::derive_columns(p, d);
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(d.resistance[k], -1000.0, 1e-9);
    EXPECT_NEAR(d.reactance[k], 0.0, 1e-9);
  }
  EXPECT_DOUBLE_EQ(d.impedance[1], -1000.0);
  EXPECT_DOUBLE_EQ(d.impedance[2], 1000.0);
}

}  // namespace
