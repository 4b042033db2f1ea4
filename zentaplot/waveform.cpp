// Rebuilding a waveform from its Fourier coefficients.
#include "zentaplot/waveform.h"

#include <cmath>

namespace zp {

// Sums a Fourier series term by term at chosen instants. rebuild_over picks the instants and
// passes them to rebuild_waveform, while waveform_line separately describes a single coefficient.
// Coefficient k counts from 1 and sits at index k - 1, and a carrier of 0 marks a video waveform.
WaveformLine waveform_line(const Waveform& w, int k) {
  const double a = w.a[static_cast<std::size_t>(k - 1)], b = w.b[static_cast<std::size_t>(k - 1)];
  WaveformLine line;
  line.frequency = w.low + (k - 1) * w.spacing;
  line.magnitude = std::hypot(a, b);
  line.db = line.magnitude != 0.0 ? 20.0 * std::log10(line.magnitude) : std::nan("");
  line.phase_deg = line.magnitude != 0.0 ? std::atan2(b, a) * 57.29577951308232 : 0.0;
  return line;
}

void rebuild_over(const Waveform& w, const std::array<TypedValue, 3>* limits, Rebuilt& out) {
  // With a spacing of 50 Hz this gives 0 to 0.04 s in steps of 50 µs, hence 801 points.
  double t0 = 0.0, t1 = 2.0 / w.spacing, step = t1 / 800.0;
  if (limits != nullptr) {
    t0 = (*limits)[0].value;
    t1 = (*limits)[1].value;
    step = (*limits)[2].value;
  }
  // Rounds to the nearest whole number of steps, so the last point can pass the end: 0 to 1 by
  // 0.35 gives 4 points, ending at 1.05.
  const long n = static_cast<long>(std::floor((t1 - t0) / step + 0.5)) + 1;
  std::vector<double> times;
  for (long i = 0; i < n; ++i)
    times.push_back(limits != nullptr ? interval_point((*limits)[0], (*limits)[2], i) : t0 + static_cast<double>(i) * step);
  rebuild_waveform(w, times, step, out);
}

void rebuild_waveform(const Waveform& w, const std::vector<double>& times, double step, Rebuilt& out) {
  constexpr double kTwoPi = 6.283185307179586;
  out = Rebuilt{};
  const bool am = w.carrier != 0.0;
  // A 1 MHz carrier passes at a 0.1 µs step (0.8) but not at 0.2 µs (1.6).
  out.rf_resolved = !am || step * std::fabs(w.carrier) * 8.0 <= 1.0;
  for (const double t : times) {
    double v = 0.0;
    Complex around{};
    for (int k = 1; k <= w.count; ++k) {
      const Complex c{w.a[static_cast<std::size_t>(k - 1)], w.b[static_cast<std::size_t>(k - 1)]};
      if (!am) {
        v += k == 1 ? c.real() : std::real(c * std::polar(1.0, kTwoPi * (k - 1) * w.spacing * t));
        continue;
      }
      const double f = w.low + (k - 1) * w.spacing;
      v += std::real(c * std::polar(1.0, kTwoPi * f * t));
      // Measuring frequency from the carrier removes its fast rotation, so the magnitude of the
      // sum is the envelope.
      around += c * std::polar(1.0, kTwoPi * (f - w.carrier) * t);
    }
    out.time.push_back(t);
    out.value.push_back(v);
    if (am) out.envelope.push_back(std::abs(around));
  }
}

}  // namespace zp
