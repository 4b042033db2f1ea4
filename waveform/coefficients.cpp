// Closed-form Fourier integrals of ramps and flat blocks.
#include "waveform/coefficients.h"

#include <cmath>

namespace sigshape {

namespace {

// Below this ramp angle 1 - cos x and x - sin x would cancel: a very short ramp takes the
// forms that do not, a longer one keeps the plain differences.
constexpr double kShortRampAngle = 0.5;

double one_less_cos(double x) {
  if (std::fabs(x) >= kShortRampAngle) return 1.0 - std::cos(x);
  const double s = std::sin(0.5 * x);
  return 2.0 * s * s;
}

// x^3/3! - x^5/5! + ... + x^19/19!, nested: below 0.5 its nine terms reach rounding.
double x_less_sin(double x) {
  if (std::fabs(x) >= kShortRampAngle) return x - std::sin(x);
  const double x2 = x * x;
  double sum = 1.0;
  for (int j = 8; j >= 1; --j) sum = 1.0 - sum * x2 / ((2.0 * j + 2.0) * (2.0 * j + 3.0));
  return x * x2 / 6.0 * sum;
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
  for (int k = 2; k <= w.coefficient_count; ++k) {
    const double n = k - 1;
    const double x = n * omega0 * duration;
    const double y = n * omega0 * phase_time;
    const double u = one_less_cos(x);
    const double v = towards * x_less_sin(x);
    const double c = K / (n * n);
    w.cosine[k] += c * (u * std::cos(y) + v * std::sin(y));
    w.sine[k] += c * (v * std::cos(y) - u * std::sin(y));
  }
  return true;
}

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
  for (int k = 2; k <= w.coefficient_count; ++k) {
    const double n = k - 1;
    const float a = static_cast<float>(g / n);
    const float alpha = static_cast<float>(p * n);
    const float beta = static_cast<float>(q * n);
    const float s = std::sin(alpha) * a;
    w.cosine[k] = static_cast<double>(s * std::cos(beta)) + w.cosine[k];
    w.sine[k] = w.sine[k] - static_cast<double>(s * std::sin(beta));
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
