// A waveform rebuilt from its coefficients over a time interval: the video waveform, or
// the RF waveform of an AM waveform with its envelope.
#pragma once
#include <vector>

#include "zentaplot/data.h"
#include "zentaplot/numbers.h"

namespace zp {

// Coefficient k (1..N) as zentaplot's tables show it: its frequency, magnitude, level in
// dB re 1 V (NaN for 0) and phase in degrees (0 for a magnitude of 0).
struct WaveformLine {
  double frequency = 0.0, magnitude = 0.0, db = 0.0, phase_deg = 0.0;
};
WaveformLine waveform_line(const Waveform& w, int k);

struct Rebuilt {
  std::vector<double> time;      // seconds
  std::vector<double> value;     // the waveform (RF for an AM waveform)
  std::vector<double> envelope;  // AM only: |sum of the coefficients about the carrier|
  bool rf_resolved = true;       // the step samples the carrier at least 8 times a cycle
};

// Video: A(1) + sum Re{(A(k) + jB(k)) exp(j 2 pi (k - 1) f0 t)}; AM: sum Re{(A(k) + jB(k))
// exp(j 2 pi f(k) t)} and its envelope |sum (A(k) + jB(k)) exp(j 2 pi (f(k) - fc) t)|.
// `times` in seconds; `step` their spacing, which tells whether the carrier is resolved.
void rebuild_waveform(const Waveform& w, const std::vector<double>& times, double step, Rebuilt& out);
// The same at the points of --tim's limits (start + i x step), or over two periods in 800
// steps when `limits` is null.
void rebuild_over(const Waveform& w, const std::array<TypedValue, 3>* limits, Rebuilt& out);

}  // namespace zp
