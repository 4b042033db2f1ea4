// The waveform arithmetic with the batch sines and cosines against the same arithmetic
// with the C library's, one call per term: every coefficient of many random descriptions
// within 1E-12 of the largest coefficient, and the time and envelope samples within 1E-12
// of the waveform's scale (the sum of the magnitudes).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "lib/fast_trig.h"
#include "lib/float_trig.h"
#include "waveform/coefficients.h"
#include "waveform/rf_carrier.h"
#include "waveform/tables.h"

namespace {

using sigshape::WaveformRecord;

struct PathChoice {
  explicit PathChoice(zt::TrigPath path) : before(zt::trig_path()) { ok = zt::set_trig_path(path); }
  ~PathChoice() { zt::set_trig_path(before); }
  zt::TrigPath before;
  bool ok = false;
};

// A description of `segments` random ramps and flat blocks over the period.
WaveformRecord describe(zt::TrigPath path, double period, int segments, std::uint64_t seed) {
  PathChoice choice(path);
  EXPECT_TRUE(choice.ok);
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  WaveformRecord w;
  w.period = period;
  w.line_spacing = 1.0 / period;
  w.coefficient_count = sigshape::kMaxCoefficients;
  sigshape::clear_spectrum(w);
  const double step = period / segments;
  double a0 = 0.0;
  for (int s = 0; s < segments; ++s) {
    const double a1 = unit(random) < 0.2 ? a0 : unit(random);
    const double d = step * (0.2 + 0.8 * unit(random));
    w.segment = {s * step, a0, a1, d, d, d};
    sigshape::add_segment(w);
    a0 = a1;
  }
  sigshape::update_polar(w);
  return w;
}

TEST(CoefficientPaths, KernelAgreesWithTheLibrary) {
  const struct {
    double period;
    int segments;
  } cases[] = {{1e-3, 1}, {1e-3, 7}, {2.5e-6, 40}, {1.0, 500}, {37.0, 3}};
  for (zt::TrigPath path : {zt::TrigPath::portable, zt::TrigPath::avx2}) {
    if (!zt::trig_path_available(path)) continue;
    for (const auto& c : cases) {
      for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        const WaveformRecord ref = describe(zt::TrigPath::reference, c.period, c.segments, seed);
        const WaveformRecord fast = describe(path, c.period, c.segments, seed);
        double largest = 0.0;
        for (int k = 1; k <= ref.coefficient_count; ++k) largest = std::max(largest, ref.magnitude[k]);
        for (int k = 1; k <= ref.coefficient_count; ++k) {
          ASSERT_LE(std::fabs(fast.cosine[k] - ref.cosine[k]), 1e-12 * largest) << c.segments << " seed " << seed;
          ASSERT_LE(std::fabs(fast.sine[k] - ref.sine[k]), 1e-12 * largest) << c.segments << " seed " << seed;
        }
      }
    }
  }
}

// Ramps of every length against the period (x = n omega0 duration from 1E-9 to beyond
// 2 pi at harmonic 2, so short, long and mixed blocks of harmonics), starting at zero or
// not (the ramp's phase angles all zero or none), on blocks of flat height, for the
// full, odd and halved counts: the portable and AVX2 forms of the arithmetic give the same
// bits.
TEST(CoefficientPaths, KernelPathsGiveTheSameBits) {
  if (!zt::trig_path_available(zt::TrigPath::avx2)) GTEST_SKIP() << "no AVX2 on this processor";
  auto describe_on = [](zt::TrigPath path, int count, std::uint64_t seed) {
    PathChoice choice(path);
    const zt::TrigPath float_before = zt::float_trig_path();
    zt::set_float_trig_path(path);
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    WaveformRecord w;
    w.period = 1e-3;
    w.line_spacing = 1.0 / w.period;
    w.coefficient_count = count;
    sigshape::clear_spectrum(w);
    double a0 = 0.0;
    for (int s = 0; s < 60; ++s) {
      const double a1 = unit(random) < 0.15 ? a0 : unit(random);
      const double d = w.period * std::pow(10.0, -9.0 * unit(random)) * (0.2 + 0.8 * unit(random));
      const double t0 = unit(random) < 0.2 ? 0.0 : w.period * unit(random);
      w.segment = {t0, a0, a1, d, d, d};
      sigshape::add_segment(w);
      a0 = a1;
    }
    zt::set_float_trig_path(float_before);
    return w;
  };
  for (int count : {200, 199, 100, 7}) {
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
      const WaveformRecord portable = describe_on(zt::TrigPath::portable, count, seed);
      const WaveformRecord avx2 = describe_on(zt::TrigPath::avx2, count, seed);
      for (int k = 1; k <= count; ++k) {
        ASSERT_EQ(std::bit_cast<std::uint64_t>(portable.cosine[k]), std::bit_cast<std::uint64_t>(avx2.cosine[k]))
            << count << " seed " << seed << " k " << k;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(portable.sine[k]), std::bit_cast<std::uint64_t>(avx2.sine[k]))
            << count << " seed " << seed << " k " << k;
      }
    }
  }
}

TEST(CoefficientPaths, TimeAndEnvelopeSamples) {
  WaveformRecord w = describe(zt::TrigPath::reference, 1e-3, 60, 5);
  double scale = 0.0;
  for (int k = 1; k <= w.coefficient_count; ++k) scale += w.magnitude[k];
  WaveformRecord am = w;
  am.carrier = 1.0e6;
  sigshape::to_am(am);
  am.low_frequency = am.carrier - sigshape::half_less_one(am) * am.line_spacing;
  sigshape::prepare_envelope(am);
  for (zt::TrigPath path : {zt::TrigPath::portable, zt::TrigPath::avx2}) {
    if (!zt::trig_path_available(path)) continue;
    for (double t = -2e-3; t <= 3e-3; t += 1.37e-5) {
      w.time_cursor = t;
      am.time_cursor = t;
      double ref_video = 0.0, ref_envelope = 0.0;
      {
        PathChoice choice(zt::TrigPath::reference);
        ref_video = sigshape::sample_waveform(w, 0.0);
        ref_envelope = sigshape::sample_envelope(am);
      }
      PathChoice choice(path);
      ASSERT_LE(std::fabs(sigshape::sample_waveform(w, 0.0) - ref_video), 1e-12 * scale) << t;
      ASSERT_LE(std::fabs(sigshape::sample_envelope(am) - ref_envelope), 1e-12 * scale) << t;
    }
  }
}

}  // namespace
