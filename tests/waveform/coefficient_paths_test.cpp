// The waveform arithmetic with the batch sines and cosines against the same arithmetic
// with the C library's, one call per term: every coefficient of many random descriptions
// within 1E-12 of the largest coefficient, and the time and envelope samples within 1E-12
// of the waveform's scale (the sum of the magnitudes).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>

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
  sigshape::SegmentScratch scratch{};
  const double step = period / segments;
  double a0 = 0.0;
  for (int s = 0; s < segments; ++s) {
    const double a1 = unit(random) < 0.2 ? a0 : unit(random);
    const double d = step * (0.2 + 0.8 * unit(random));
    w.segment = {s * step, a0, a1, d, d, d};
    sigshape::add_segment(w, scratch);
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
    sigshape::SegmentScratch scratch{};
    double a0 = 0.0;
    for (int s = 0; s < 60; ++s) {
      const double a1 = unit(random) < 0.15 ? a0 : unit(random);
      const double d = w.period * std::pow(10.0, -9.0 * unit(random)) * (0.2 + 0.8 * unit(random));
      const double t0 = unit(random) < 0.2 ? 0.0 : w.period * unit(random);
      w.segment = {t0, a0, a1, d, d, d};
      sigshape::add_segment(w, scratch);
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

// The ramps and flat blocks of an equal-time description share their duration, so the
// values that depend on it alone are kept from segment to segment. Two such descriptions
// built by turns, of other durations (and one of another period), with the count of
// coefficients changing between rounds, so that every segment follows one of the other
// description: each within 1E-12 of the C library's arithmetic, and the same bits on the
// portable and AVX2 paths.
TEST(CoefficientPaths, KeptValuesServeOnlyTheirDuration) {
  struct Description {
    double period, h;
  };
  const Description descriptions[] = {{1e-3, 1.998e-6}, {1e-3, 2.5e-5}, {2e-3, 2.5e-5}};
  auto build = [&](zt::TrigPath path, int count, int first, int second) {
    PathChoice choice(path);
    const zt::TrigPath float_before = zt::float_trig_path();
    zt::set_float_trig_path(path);
    std::array<WaveformRecord, 2> w;
    sigshape::SegmentScratch scratch{};  // shared by the two, as by a program's descriptions
    const int which[2] = {first, second};
    for (int d = 0; d < 2; ++d) {
      w[d].period = descriptions[which[d]].period;
      w[d].line_spacing = 1.0 / w[d].period;
      w[d].coefficient_count = count;
      sigshape::clear_spectrum(w[d]);
    }
    std::mt19937_64 random(static_cast<std::uint64_t>(count + first));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::array<double, 2> a0{0.3, 0.6};
    for (int s = 0; s < 30; ++s) {
      for (int d = 0; d < 2; ++d) {
        const double h = descriptions[which[d]].h;
        const double a1 = s % 5 == 4 ? a0[d] : unit(random);
        w[d].segment = {s * h, a0[d], a1, h, h, h};
        sigshape::add_segment(w[d], scratch);
        a0[d] = a1;
      }
    }
    zt::set_float_trig_path(float_before);
    return w;
  };
  auto near_reference = [&](const std::array<WaveformRecord, 2>& w, const std::array<WaveformRecord, 2>& reference) {
    for (int d = 0; d < 2; ++d) {
      double largest = 0.0;
      for (int k = 1; k <= w[d].coefficient_count; ++k)
        largest = std::max(largest, std::hypot(reference[d].cosine[k], reference[d].sine[k]));
      for (int k = 1; k <= w[d].coefficient_count; ++k) {
        ASSERT_NEAR(w[d].cosine[k], reference[d].cosine[k], 1e-12 * largest) << w[d].coefficient_count << " k " << k;
        ASSERT_NEAR(w[d].sine[k], reference[d].sine[k], 1e-12 * largest) << w[d].coefficient_count << " k " << k;
      }
    }
  };
  for (int count : {200, 100, 199}) {
    for (auto [first, second] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{2, 0}}) {
      const auto reference = build(zt::TrigPath::reference, count, first, second);
      const auto portable = build(zt::TrigPath::portable, count, first, second);
      near_reference(portable, reference);
      if (!zt::trig_path_available(zt::TrigPath::avx2)) continue;
      const auto avx2 = build(zt::TrigPath::avx2, count, first, second);
      for (int d = 0; d < 2; ++d) {
        for (int k = 1; k <= count; ++k) {
          ASSERT_EQ(std::bit_cast<std::uint64_t>(avx2[d].cosine[k]), std::bit_cast<std::uint64_t>(portable[d].cosine[k]));
          ASSERT_EQ(std::bit_cast<std::uint64_t>(avx2[d].sine[k]), std::bit_cast<std::uint64_t>(portable[d].sine[k]));
        }
      }
    }
  }
  // What was kept for fewer harmonics does not serve more: all of them kept for one
  // description, then fewer for another, then all for that other.
  const auto reference = build(zt::TrigPath::reference, 200, 0, 0);
  for (zt::TrigPath path : {zt::TrigPath::portable, zt::TrigPath::avx2}) {
    if (!zt::trig_path_available(path)) continue;
    build(path, 200, 1, 1);
    build(path, 100, 0, 0);
    near_reference(build(path, 200, 0, 0), reference);
  }
  // Values kept by one path and taken by the other.
  if (!zt::trig_path_available(zt::TrigPath::avx2)) return;
  for (auto [keeps, takes] : {std::pair{zt::TrigPath::portable, zt::TrigPath::avx2},
                              std::pair{zt::TrigPath::avx2, zt::TrigPath::portable}}) {
    const auto kept = build(keeps, 200, 1, 1);
    const auto taken = build(takes, 200, 1, 1);
    for (int d = 0; d < 2; ++d) {
      for (int k = 1; k <= 200; ++k) {
        ASSERT_EQ(std::bit_cast<std::uint64_t>(kept[d].cosine[k]), std::bit_cast<std::uint64_t>(taken[d].cosine[k]));
        ASSERT_EQ(std::bit_cast<std::uint64_t>(kept[d].sine[k]), std::bit_cast<std::uint64_t>(taken[d].sine[k]));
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
