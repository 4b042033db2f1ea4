// Closed-form Fourier integrals of ramps and flat blocks.
#include "waveform/coefficients.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "lib/fast_trig.h"
#include "lib/float_trig.h"

namespace sigshape {

namespace {

// Below this ramp angle 1 - cos x and x - sin x would cancel: a very short ramp takes the
// forms that do not, a longer one keeps the plain differences.
constexpr double kShortRampAngle = 0.5;

// The sines and cosines that a ramp's harmonics k = 2..N need, taken together by the
// batch kernel: of x = n omega0 duration, of x/2 and of y = n omega0 phase time (n = k - 1).
struct RampAngles {
  std::array<double, kMaxCoefficients> x, half_x, y;
  std::array<double, kMaxCoefficients> sin_x, cos_x, sin_half_x, sin_y, cos_y;
  std::array<double, kMaxCoefficients> series;  // x^3/3! - x^5/5! + ... where x is short
  std::array<double, kMaxCoefficients> u, v;     // 1 - cos x, and +-(x - sin x)
};

double one_less_cos(double x, double cos_x, double sin_half_x) {
  if (std::fabs(x) >= kShortRampAngle) return 1.0 - cos_x;
  return 2.0 * sin_half_x * sin_half_x;
}

double x_less_sin(double x, double sin_x, double series) {
  if (std::fabs(x) >= kShortRampAngle) return x - sin_x;
  return series;
}

// x^3/3! - x^5/5! + ... + x^19/19!, nested: below 0.5 its nine terms reach rounding.
// Four harmonics side by side, so that their divisions overlap.
void short_ramp_series(RampAngles& a, int count) {
  constexpr int kSide = 4;
  for (int first = 0; first < count; first += kSide) {
    double x[kSide], x2[kSide], sum[kSide];
    for (int i = 0; i < kSide; ++i) {
      x[i] = first + i < count ? a.x[first + i] : 0.0;
      x2[i] = x[i] * x[i];
      sum[i] = 1.0;
    }
    for (int j = 8; j >= 1; --j)
      for (int i = 0; i < kSide; ++i) sum[i] = 1.0 - sum[i] * x2[i] / ((2.0 * j + 2.0) * (2.0 * j + 3.0));
    for (int i = 0; i < kSide && first + i < count; ++i) a.series[first + i] = x[i] * x2[i] / 6.0 * sum[i];
  }
}

// The triangle of a ramp above its lower end. `ramp_end` is the time at which the phase
// terms are taken: the end of a rising ramp, the start of a falling one; `towards` is
// +1 for a rise (v = x - sin x) and -1 for a fall (w = sin x - x).
// Returns false when the ramp adds nothing, which stops the whole segment.
bool add_ramp(WaveformRecord& w, double height, double duration, double phase_time, double towards) {
  const double T = w.period;
  const double mean = height * duration * 0.5 / T;
  if (mean <= 0.0 || duration <= 0.0) return false;
  const double K = (T * 2.0) / (w.two_pi * w.two_pi) * height / duration;
  const double omega0 = w.two_pi / T;
  w.cosine[1] += mean;
  w.sine[1] = 0.0;
  static RampAngles a;
  const int count = std::max(w.coefficient_count - 1, 0);  // harmonics k = 2..N at index k - 2
  int short_count = 0;  // x grows with n: the short ramps come first
  for (int i = 0; i < count; ++i) {
    const double n = i + 1;
    a.x[i] = n * omega0 * duration;
    a.half_x[i] = 0.5 * a.x[i];
    a.y[i] = n * omega0 * phase_time;
    if (!(std::fabs(a.x[i]) >= kShortRampAngle)) short_count = i + 1;
  }
  zt::sincos_many(a.x.data(), a.sin_x.data(), a.cos_x.data(), count);
  zt::sin_many(a.half_x.data(), a.sin_half_x.data(), short_count);
  zt::sincos_many(a.y.data(), a.sin_y.data(), a.cos_y.data(), count);
  short_ramp_series(a, short_count);
  for (int i = 0; i < count; ++i) {
    const double x = a.x[i];
    a.u[i] = one_less_cos(x, a.cos_x[i], a.sin_half_x[i]);
    a.v[i] = towards * x_less_sin(x, a.sin_x[i], a.series[i]);
  }
  // Branch-free, so that it vectorises.
  for (int i = 0; i < count; ++i) {
    const int k = i + 2;
    const double n = k - 1;
    const double c = K / (n * n);
    w.cosine[k] += c * (a.u[i] * a.cos_y[i] + a.v[i] * a.sin_y[i]);
    w.sine[k] += c * (a.v[i] * a.cos_y[i] - a.u[i] * a.sin_y[i]);
  }
  return true;
}

// A flat block's single-precision terms of harmonics k = 2..N: amplitude, the phases
// alpha (half the duration) and beta (the middle), and their sines and cosine.
struct FlatTerms {
  std::array<float, kMaxCoefficients> a, alpha, beta, sin_alpha, sin_beta, cos_beta;
};

// The rectangle of height h. Its amplitude and phases are rounded to single precision
// on purpose: the coefficients of every waveform file carry that rounding.
void add_flat(WaveformRecord& w, double h, double start, double duration) {
  const double T = w.period;
  const double mean = duration * h / T;
  if (mean <= 0.0 || duration <= 0.0) return;
  w.cosine[1] += mean;
  w.sine[1] = 0.0;
  const double omega0 = w.two_pi / T;
  const double half = duration * 0.5;
  const double p = half * omega0;
  const double q = (start + half) * omega0;
  const double g = h * 4.0 / w.two_pi;
  static FlatTerms f;
  const int count = std::max(w.coefficient_count - 1, 0);  // harmonics k = 2..N at index k - 2
  for (int i = 0; i < count; ++i) {
    const double n = i + 1;
    f.a[i] = static_cast<float>(g / n);
    f.alpha[i] = static_cast<float>(p * n);
    f.beta[i] = static_cast<float>(q * n);
  }
  zt::sinf_many(f.alpha.data(), f.sin_alpha.data(), count);
  zt::sincosf_many(f.beta.data(), f.sin_beta.data(), f.cos_beta.data(), count);
  for (int i = 0; i < count; ++i) {
    const int k = i + 2;
    const float s = f.sin_alpha[i] * f.a[i];
    w.cosine[k] = static_cast<double>(s * f.cos_beta[i]) + w.cosine[k];
    w.sine[k] = w.sine[k] - static_cast<double>(s * f.sin_beta[i]);
  }
}

}  // namespace

void add_segment(WaveformRecord& w) {
  const SegmentWork& s = w.segment;
  w.samples_valid = false;
  const double a0 = s.start_amplitude;
  const double a1 = s.end_amplitude;
  if (a0 == a1) {
    if (a0 != 0.0) add_flat(w, a0, s.start_time, s.flat_duration);
    return;
  }
  if (a1 > a0) {
    if (!add_ramp(w, a1 - a0, s.rise_duration, s.start_time + s.rise_duration, 1.0)) return;
    if (a0 != 0.0) add_flat(w, a0, s.start_time, s.flat_duration);
  } else {
    if (!add_ramp(w, a0 - a1, s.fall_duration, s.start_time, -1.0)) return;
    if (a1 != 0.0) add_flat(w, a1, s.start_time, s.flat_duration);
  }
}

void clear_spectrum(WaveformRecord& w) {
  for (int k = 1; k <= w.coefficient_count; ++k) {
    w.cosine[k] = 0.0;
    w.sine[k] = 0.0;
  }
  update_polar(w);
}

void update_polar(WaveformRecord& w) {
  for (int k = 1; k <= w.coefficient_count; ++k) {
    const double a = w.cosine[k];
    const double b = w.sine[k];
    w.magnitude[k] = std::sqrt(a * a + b * b);
    w.phase[k] = a == 0.0 ? 0.0 : std::atan2(b, a);
  }
}

}  // namespace sigshape
