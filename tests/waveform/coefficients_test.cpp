// Fourier coefficients of segments: the closed forms against known values and against
// the Fourier integral of the piecewise-linear waveform computed here by quadrature.
#include "waveform/coefficients.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "lib/fixed_format.h"
#include "tests/waveform/session.h"

namespace {

using sigshape::SegmentWork;
using sigshape::WaveformRecord;

WaveformRecord empty_waveform(double period) {
  WaveformRecord w;
  w.period = period;
  w.line_spacing = 1.0 / period;
  w.coefficient_count = sigshape::kMaxCoefficients;
  return w;
}

void add(WaveformRecord& w, double t0, double a0, double a1, double flat, double rise, double fall) {
  static sigshape::SegmentScratch scratch{};  // one for every waveform, as a program has one
  w.segment = SegmentWork{t0, a0, a1, flat, rise, fall};
  sigshape::add_segment(w, scratch);
}

std::string e8(double v) { return zt::format_e(v, 15, 7); }
std::string f7(double v) { return zt::format_f(v, 10, 7); }

// Corner points (time, amplitude) of one period; the waveform is 0 outside them.
struct Corner {
  double t, a;
};

// c(k) by composite Simpson over each straight piece: k = 1 is the mean, k >= 2 is
// (2/T) times the integral of f(t) exp(-j 2 pi (k-1) t / T).
std::complex<double> fourier_integral(const std::vector<Corner>& corners, double period, int k) {
  constexpr int kSteps = 20000;  // per piece, even
  const double n = k - 1;
  std::complex<double> sum = 0.0;
  for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
    const Corner& p = corners[i];
    const Corner& q = corners[i + 1];
    const double width = q.t - p.t;
    if (width <= 0.0) continue;
    const double h = width / kSteps;
    std::complex<double> piece = 0.0;
    for (int j = 0; j <= kSteps; ++j) {
      const double t = p.t + j * h;
      const double f = p.a + (q.a - p.a) * (t - p.t) / width;
      const double weight = (j == 0 || j == kSteps) ? 1.0 : (j % 2 == 1 ? 4.0 : 2.0);
      piece += weight * f * std::exp(std::complex<double>(0.0, -sigshape::kTwoPi * n * t / period));
    }
    sum += piece * h / 3.0;
  }
  return k == 1 ? sum / period : 2.0 * sum / period;
}

void expect_matches_integral(const WaveformRecord& w, const std::vector<Corner>& corners, int highest_k) {
  for (int k = 1; k <= highest_k; ++k) {
    SCOPED_TRACE("coefficient " + std::to_string(k));
    std::complex<double> c = fourier_integral(corners, w.period, k);
    EXPECT_NEAR(w.cosine[k], c.real(), 1e-6);
    EXPECT_NEAR(w.sine[k], c.imag(), 1e-6);
  }
}

TEST(WaveformAddSegment, HalfPeriodRectangleCarriesSinglePrecisionPhases) {
  WaveformRecord w = empty_waveform(1e-3);
  add(w, 0.0, 1.0, 1.0, 0.5e-3, 0.0, 0.0);
  EXPECT_EQ(e8(w.cosine[1]), "  5.0000000E-01");
  EXPECT_EQ(w.sine[1], 0.0);
  EXPECT_EQ(e8(w.sine[2]), " -6.3661975E-01");
  EXPECT_EQ(e8(w.sine[4]), " -2.1220659E-01");
  // The rounded phase leaves A(2) slightly off zero.
  EXPECT_LT(w.cosine[2], -2.5e-8);
  EXPECT_GT(w.cosine[2], -3.1e-8);
  EXPECT_LT(std::fabs(w.sine[3]), 1e-13);
  EXPECT_LT(std::fabs(w.sine[5]), 1e-13);
  expect_matches_integral(w, {{0.0, 1.0}, {0.5e-3, 1.0}, {0.5e-3, 0.0}, {1e-3, 0.0}}, 8);
}

TEST(WaveformAddSegment, RampsToSevenDigits) {
  WaveformRecord up = empty_waveform(1e-3);
  add(up, 0.2e-3, 0.0, 1.0, 0.3e-3, 0.3e-3, 0.3e-3);
  EXPECT_EQ(f7(up.cosine[1]), " 0.1500000");
  EXPECT_EQ(f7(up.cosine[2]), "-0.2210519");
  EXPECT_EQ(f7(up.sine[2]), "-0.1577063");
  EXPECT_EQ(f7(up.cosine[3]), " 0.0763716");
  EXPECT_EQ(f7(up.sine[3]), " 0.1839696");
  expect_matches_integral(up, {{0.2e-3, 0.0}, {0.5e-3, 1.0}, {0.5e-3, 0.0}}, 10);

  WaveformRecord down = empty_waveform(1e-3);
  add(down, 0.5e-3, 1.0, 0.0, 0.2e-3, 0.2e-3, 0.2e-3);
  EXPECT_EQ(f7(down.cosine[1]), " 0.1000000");
  EXPECT_EQ(f7(down.cosine[2]), "-0.1750280");
  EXPECT_EQ(f7(down.sine[2]), " 0.0774045");
  expect_matches_integral(down, {{0.5e-3, 1.0}, {0.7e-3, 0.0}}, 10);
}

TEST(WaveformAddSegment, RampsStandOnTheirFlatBlock) {
  WaveformRecord w = empty_waveform(2e-3);
  add(w, 0.1e-3, 0.2, 0.8, 0.4e-3, 0.4e-3, 0.4e-3);  // rising from 0.2
  add(w, 0.5e-3, 0.8, 0.3, 0.6e-3, 0.6e-3, 0.6e-3);  // falling to 0.3
  add(w, 1.1e-3, 0.3, 0.3, 0.5e-3, 0.0, 0.0);        // flat at 0.3
  expect_matches_integral(w, {{0.1e-3, 0.0}, {0.1e-3, 0.2}, {0.5e-3, 0.8}, {1.1e-3, 0.3}, {1.6e-3, 0.3},
                              {1.6e-3, 0.0}}, 8);
}

// Ramps far shorter than the period: 1 - cos x and x - sin x of a tiny x must not cancel.
// Every coefficient stays on the integral to far better than 1E-7 of the largest one.
TEST(WaveformAddSegment, VeryShortRampsMatchTheirIntegrals) {
  struct Case {
    std::string period_typed, typed;  // the period, then rise, top-width, fall
    double period, rise, top, fall;
  };
  const Case cases[] = {
      {"1", "1n,0,1n", 1.0, 1e-9, 0.0, 1e-9},  // coefficient 2 is 2E-9, not 0
      {"1", "1u,0,1u", 1.0, 1e-6, 0.0, 1e-6},
      {"1", "10n,0,30n", 1.0, 10e-9, 0.0, 30e-9},
      {"1", "1p,0,1p", 1.0, 1e-12, 0.0, 1e-12},
      {"1m", "1p,0,4p", 1e-3, 1e-12, 0.0, 4e-12},  // 1E-9 of the period
      {"1m", "1f,0,1f", 1e-3, 1e-15, 0.0, 1e-15},  // 1E-12 of the period
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    sigshape::Program& p = sigshape_test::fresh_program();
    sigshape_test::run_session(p, "pul\n" + c.period_typed + "\n" + c.typed + "\nexi\n");
    const WaveformRecord& w = p.wave;
    ASSERT_EQ(w.period, c.period);
    const std::vector<Corner> corners = {
        {0.0, 0.0}, {c.rise, 1.0}, {c.rise + c.top, 1.0}, {c.rise + c.top + c.fall, 0.0}};
    std::vector<std::complex<double>> exact;
    double largest = 0.0;
    for (int k = 1; k <= w.coefficient_count; ++k) {
      exact.push_back(fourier_integral(corners, c.period, k));
      largest = std::max(largest, std::abs(exact.back()));
    }
    // A triangle of unit height: the mean is half its width, every line near twice that.
    EXPECT_NEAR(w.cosine[1], 0.5 * (c.rise + c.fall) / c.period, 1e-12 * largest);
    for (int k = 1; k <= w.coefficient_count; ++k) {
      SCOPED_TRACE("coefficient " + std::to_string(k));
      EXPECT_NEAR(w.cosine[k], exact[k - 1].real(), 1e-10 * largest);
      EXPECT_NEAR(w.sine[k], exact[k - 1].imag(), 1e-10 * largest);
    }
  }
}

TEST(WaveformAddSegment, EmptySegmentsAddNothingAndContributionsAdd) {
  WaveformRecord w = empty_waveform(1e-3);
  add(w, 0.1e-3, 0.0, 0.0, 0.2e-3, 0.2e-3, 0.2e-3);  // at height 0
  add(w, 0.1e-3, 0.0, 1.0, 0.0, 0.0, 0.0);            // rising over no time
  add(w, 0.1e-3, 1.0, 0.0, -1e-4, -1e-4, -1e-4);      // falling over a negative time
  add(w, 0.1e-3, 0.5, 0.5, -1e-4, -1e-4, -1e-4);      // flat over a negative time
  for (int k = 1; k <= w.coefficient_count; ++k) {
    ASSERT_EQ(w.cosine[k], 0.0);
    ASSERT_EQ(w.sine[k], 0.0);
  }
  add(w, 0.2e-3, 0.0, 1.0, 0.3e-3, 0.3e-3, 0.3e-3);
  WaveformRecord once = w;
  add(w, 0.2e-3, 0.0, 1.0, 0.3e-3, 0.3e-3, 0.3e-3);
  for (int k = 1; k <= 5; ++k) {
    EXPECT_DOUBLE_EQ(w.cosine[k], 2.0 * once.cosine[k]);
    EXPECT_DOUBLE_EQ(w.sine[k], 2.0 * once.sine[k]);
  }
}

TEST(WaveformAddSegment, UsesOnlyTheCoefficientCount) {
  WaveformRecord w = empty_waveform(1e-3);
  w.coefficient_count = 100;
  add(w, 0.0, 0.0, 1.0, 0.3e-3, 0.3e-3, 0.3e-3);
  EXPECT_NE(w.cosine[100], 0.0);
  EXPECT_EQ(w.cosine[101], 0.0);
  EXPECT_EQ(w.sine[200], 0.0);
}

// The leading coefficients do not depend on how many follow (a full table takes the
// ramp's two sets of angles in one kernel call, a shorter one in two).
TEST(WaveformAddSegment, LeadingCoefficientsDoNotDependOnTheCount) {
  for (int count : {100, 193, 199}) {
    WaveformRecord full = empty_waveform(1e-3);
    WaveformRecord part = empty_waveform(1e-3);
    part.coefficient_count = count;
    for (WaveformRecord* w : {&full, &part}) {
      add(*w, 0.1e-3, 0.2, 0.9, 0.25e-3, 0.05e-3, 0.3e-3);
      add(*w, 0.4e-3, 0.9, 0.1, 0.25e-3, 0.3e-3, 0.02e-3);
    }
    for (int k = 1; k <= count; ++k) {
      ASSERT_EQ(part.cosine[k], full.cosine[k]) << count << " k " << k;
      ASSERT_EQ(part.sine[k], full.sine[k]) << count << " k " << k;
    }
  }
}

TEST(WaveformUpdatePolar, MagnitudeAndPhaseWithZeroPhaseWhereTheRealPartIsZero) {
  WaveformRecord w = empty_waveform(1e-3);
  w.cosine[1] = 0.5;
  w.cosine[2] = 0.0, w.sine[2] = -0.7;
  w.cosine[3] = -1.0, w.sine[3] = 1.0;
  w.cosine[4] = 3.0, w.sine[4] = -4.0;
  sigshape::update_polar(w);
  EXPECT_EQ(w.phase[1], 0.0);
  EXPECT_DOUBLE_EQ(w.magnitude[2], 0.7);
  EXPECT_EQ(w.phase[2], 0.0);
  EXPECT_DOUBLE_EQ(w.phase[3], 0.75 * M_PI);
  EXPECT_DOUBLE_EQ(w.magnitude[4], 5.0);
  sigshape::clear_spectrum(w);
  EXPECT_EQ(w.cosine[1], 0.0);
  EXPECT_EQ(w.magnitude[4], 0.0);
  EXPECT_EQ(w.phase[3], 0.0);
}

// The descriptions through the program: what the user types becomes these corners.
TEST(WaveformDescriptions, TypedWaveformsMatchTheirIntegrals) {
  struct Case {
    const char* name;
    std::string typed;
    std::vector<Corner> corners;
    double period;
  };
  const Case cases[] = {
      {"pulse", "pul\n1m\n100u,300u,100u\n", {{0, 0}, {100e-6, 1}, {400e-6, 1}, {500e-6, 0}}, 1e-3},
      {"pulse filling the period", "pul\n1m\n250u,500u,250u\n", {{0, 0}, {250e-6, 1}, {750e-6, 1}, {1e-3, 0}}, 1e-3},
      {"individual", "ind\n1m\n200u,0.5\n200u,1\n600u,0.25\n900u,0.25\n0\n\n",
       {{0, 0}, {200e-6, 0.5}, {200e-6, 1}, {600e-6, 0.25}, {900e-6, 0.25}, {900e-6, 0}}, 1e-3},
      {"individual ended by Y", "ind\n2m\n1m,1\n0\nY\n", {{0, 0}, {1e-3, 1}, {1e-3, 0}}, 2e-3},
      {"individual reaching the period", "ind\n1m\n500u,1\n1m,0\n", {{0, 0}, {500e-6, 1}, {1e-3, 0}}, 1e-3},
      {"equal with a hold", "equ\n1m\n100u\n0.5\n-3\n1\n0\n0.2\n0.2\n0.2\n",
       {{0, 0}, {100e-6, 0.5}, {400e-6, 0.5}, {500e-6, 1}, {600e-6, 0}, {700e-6, 0.2}, {900e-6, 0.2},
        {900e-6, 0}}, 1e-3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sigshape::Program& p = sigshape_test::fresh_program();
    sigshape_test::run_session(p, c.typed + "exi\n");
    EXPECT_EQ(p.wave.period, c.period);
    EXPECT_EQ(p.wave.high_frequency, 199.0 / c.period);
    expect_matches_integral(p.wave, c.corners, 8);
    EXPECT_DOUBLE_EQ(p.wave.magnitude[2], std::hypot(p.wave.cosine[2], p.wave.sine[2]));
  }
}

}  // namespace
