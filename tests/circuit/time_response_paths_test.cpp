// The time response and envelope with the batch sines and cosines against the same sums
// with the C library's, one call per term: within 1E-12 of the waveform's scale (the sum
// of the magnitudes) at every point, over baseband, RF and envelope spectra and angles
// from a few radians to beyond the kernel's range.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "circuit/program.h"
#include "circuit/time_response.h"
#include "config/config_file.h"
#include "lib/fast_trig.h"

namespace {

struct NullBuffer : std::streambuf {
  int overflow(int c) override { return c; }
};

struct Case {
  const char* name;
  int coefficients;
  double carrier;  // 0 = baseband
  int kind;        // 4 time response, 5 envelope
  double spacing;
  double t_min, t_step;
  int points;
};

void reconstruct(zenta::Program& p, zt::TrigPath path, zenta::TimeResponse& out) {
  const zt::TrigPath before = zt::trig_path();
  ASSERT_TRUE(zt::set_trig_path(path));
  ASSERT_TRUE(zenta::reconstruct_time_response(p));
  zt::set_trig_path(before);
  out = p.time_response;
}

TEST(TimeResponsePaths, KernelAgreesWithTheLibrarySums) {
  const Case cases[] = {
      {"baseband, 200 lines, 1,250 rad", 200, 0.0, 4, 1000.0, 0.0, 1.0e-6, 802},
      {"baseband, odd count, few points", 37, 0.0, 4, 50.0, -3.0e-3, 7.0e-5, 5},
      {"RF time response", 200, 1.0e6, 4, 1000.0, 0.0, 1.3e-8, 801},
      {"RF envelope, even count", 200, 1.0e6, 5, 1000.0, 0.0, 1.0e-6, 802},
      {"RF envelope, odd count", 99, 2.0e5, 5, 300.0, 1.0e-4, 3.0e-6, 203},
      {"angles beyond the kernel's range", 200, 0.0, 4, 1.0e6, 0.5, 1.0e-4, 90},
  };
  static NullBuffer sink;
  static std::ostream screen(&sink);
  std::mt19937_64 random(17);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (const Case& c : cases) {
    const auto program = std::make_unique<zenta::Program>();
    zenta::Program& p = *program;
    p.con.screen = &screen;
    p.config = zcfg::standard_configuration(false);
    p.waveform.coefficient_count = c.coefficients;
    p.waveform.carrier_freq = c.carrier;
    p.waveform.carrier_index = c.coefficients / 2;
    p.limits.line_spacing = c.spacing;
    p.limits.band_low = c.carrier == 0.0 ? 0.0 : c.carrier - (c.coefficients / 2 - 1) * c.spacing;
    p.limits.result_kind = c.kind;
    double scale = 0.0;
    for (int k = 1; k <= c.coefficients; ++k) {
      p.results.result_mag[k] = (k == 1 ? -0.3 : 1.0) * unit(random) / k;
      p.results.result_phase[k] = (unit(random) - 0.5) * 6.3;
      scale += std::fabs(p.results.result_mag[k]);
    }
    p.time_limits = {c.t_min, c.t_min + (c.points - 1) * c.t_step, c.t_step, c.points};
    static zenta::TimeResponse reference, fast;
    reconstruct(p, zt::TrigPath::reference, reference);
    for (zt::TrigPath path : {zt::TrigPath::portable, zt::TrigPath::avx2}) {
      if (!zt::trig_path_available(path)) continue;
      reconstruct(p, path, fast);
      for (int i = 1; i <= c.points; ++i) {
        ASSERT_EQ(fast.time[i], reference.time[i]) << c.name << " point " << i;
        ASSERT_LE(std::fabs(fast.amplitude[i] - reference.amplitude[i]), 1e-12 * scale) << c.name << " point " << i;
      }
    }
  }
}

}  // namespace
