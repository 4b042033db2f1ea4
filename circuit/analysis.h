// Analysis records: the frequency sweep and waveform plan, the time interval, the solved
// magnitudes and phases, the columns derived from them, and the point sequence of a run.
#pragma once
#include <array>
#include <string_view>

#include "circuit/codes.h"
#include "lib/dialogues.h"

namespace zenta {

constexpr int kMaxPoints = 200;      // frequency points of a sweep
constexpr int kMaxTimePoints = 802;  // points of a time interval

struct AnalysisLimits {
  double freq_min = 0.0;      // sweep limits, Hz
  double freq_max = 0.0;
  double freq_step = 0.0;     // >0 equal step in Hz, <0 minus the ratio (log sweep), 0 a 0 Hz point
  double current_freq = 0.0;  // frequency of the point being solved or printed, Hz
  double inverse_freq = 0.0;  // 1/current_freq, 0 at 0 Hz
  double band_low = 0.0;      // frequency of the first waveform coefficient, Hz
  double band_high = 0.0;     // frequency of the last waveform coefficient, Hz
  double line_spacing = 0.0;  // spacing of the waveform coefficients; 0 = no waveform
  int result_kind = 0;        // a ResultKind (codes.h): 1 response ... 5 envelope
  int output_form = 0;        // an OutputForm: 1 table, 2 plot, 0 none given
  int point_count = 0;        // points of the sweep, 0 to 200
};

// The time interval of the reconstruction: at most 802 points.
using TimeLimits = zt::TimeInterval;

struct ResultTable {
  std::array<double, kMaxPoints + 1> result_mag{};    // |V| of point p (signed at 0 Hz), from 1
  std::array<double, kMaxPoints + 1> result_phase{};  // phase of point p, radians
};

// The columns that a table or plot shows, derived afresh from the stored results. Each
// result kind fills its own: impedance the four in ohms and degrees, the others the rest.
struct DerivedColumns {
  std::array<double, kMaxPoints + 1> frequency{};       // Hz, from point 1
  std::array<double, kMaxPoints + 1> phase_deg{};       // phase angle, degrees (0 at 0 Hz but for impedance)
  std::array<double, kMaxPoints + 1> output_voltage{};  // |V|, V, signed at 0 Hz
  std::array<double, kMaxPoints + 1> level_db{};        // |V| over the reference voltage, dB, cut to 0.01
  std::array<double, kMaxPoints + 1> group_delay{};     // s, from point 2
  std::array<double, kMaxPoints + 1> impedance{};       // |Z|, ohms, signed at 0 Hz
  std::array<double, kMaxPoints + 1> resistance{};      // real part of Z, ohms
  std::array<double, kMaxPoints + 1> reactance{};       // imaginary part of Z, ohms
};

// The point sequence of a run: the sweep for kinds 1 and 2, the waveform's lines for 3 to 5.
// Sets current_freq to the value before the first point of the run.
inline void start_points(AnalysisLimits& lim) {
  if (is_waveform_kind(lim.result_kind)) lim.current_freq = lim.band_low - lim.line_spacing;
  else if (lim.freq_step >= 0) lim.current_freq = lim.freq_min - lim.freq_step;
  else lim.current_freq = lim.freq_min / (-lim.freq_step);
}

// Moves current_freq to the next point of the run and sets inverse_freq.
inline void advance_point(AnalysisLimits& lim) {
  if (is_waveform_kind(lim.result_kind)) lim.current_freq += lim.line_spacing;
  else if (lim.freq_step > 0) lim.current_freq += lim.freq_step;
  else if (lim.freq_step < 0) lim.current_freq *= -lim.freq_step;
  if (lim.current_freq != 0.0) lim.inverse_freq = 1.0 / lim.current_freq;
}

}  // namespace zenta
