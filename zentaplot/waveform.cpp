// Rebuilding a waveform from its Fourier coefficients.
#include "zentaplot/waveform.h"

#include <cmath>

namespace zp {

void rebuild_waveform(const Waveform& w, const std::vector<double>& times, double step, Rebuilt& out) {
  constexpr double kTwoPi = 6.283185307179586;
  out = Rebuilt{};
  const bool am = w.carrier != 0.0;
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
      around += c * std::polar(1.0, kTwoPi * (f - w.carrier) * t);
    }
    out.time.push_back(t);
    out.value.push_back(v);
    if (am) out.envelope.push_back(std::abs(around));
  }
}

}  // namespace zp
