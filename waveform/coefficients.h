// The described waveform and its Fourier coefficients: each straight-line segment is
// integrated in closed form and added to the tables as it is entered.
#pragma once
#include <array>

namespace sigshape {

constexpr int kMaxCoefficients = 200;  // coefficient tables
constexpr int kMaxEnvelope = 100;      // envelope tables of an AM waveform
constexpr double kTwoPi = 6.28318530717958647692;

// The segment being added: a ramp (rise or fall duration) standing on a flat block of
// height min(a0, a1) and the flat duration, or the flat block alone when a0 = a1.
struct SegmentWork {
  double start_time = 0.0;       // t0, seconds
  double start_amplitude = 0.0;  // a0, normalised 0..1
  double end_amplitude = 0.0;    // a1, normalised 0..1
  double flat_duration = 0.0;    // seconds
  double rise_duration = 0.0;    // seconds, used when a1 > a0
  double fall_duration = 0.0;    // seconds, used when a1 < a0
};

// Tables are indexed by the coefficient number k = 1..N; entry 0 is unused.
struct WaveformRecord {
  double period = 0.0;            // repetition time T, seconds; 0 until described or read
  double line_spacing = 0.0;      // 1/T, hertz
  double carrier = 0.0;           // RF carrier, hertz; 0 = video waveform
  double low_frequency = 0.0;     // frequency of coefficient 1, hertz
  double high_frequency = 0.0;    // frequency of the highest coefficient, hertz
  double two_pi = kTwoPi;
  SegmentWork segment;            // the segment being added
  double time_cursor = 0.0;       // time of the current sample of a time table, seconds
  int coefficient_count = 0;      // N: 200, or 100 after an RF-to-video conversion
  bool samples_valid = false;     // the time samples belong to this waveform
  std::array<double, kMaxCoefficients + 1> cosine{};     // A(k), real part
  std::array<double, kMaxCoefficients + 1> sine{};       // B(k), imaginary part
  std::array<double, kMaxCoefficients + 1> magnitude{};  // C(k)
  std::array<double, kMaxCoefficients + 1> phase{};      // D(k), radians
  std::array<double, kMaxEnvelope + 1> envelope_magnitude{};
  std::array<double, kMaxEnvelope + 1> envelope_phase{};  // radians
};

// H = N div 2: the carrier's entry of an AM spectrum, and the lines of one sideband plus 1.
constexpr int half_count(const WaveformRecord& wave) { return wave.coefficient_count / 2; }
// M = H - 1: the lines of one sideband.
constexpr int half_less_one(const WaveformRecord& wave) { return half_count(wave) - 1; }

// Adds the contribution of wave.segment to A(1..N) and B(1..N); a segment of zero or
// negative duration adds nothing. The polar tables are left for update_polar.
void add_segment(WaveformRecord& wave);
// A(k) = B(k) = 0 for k = 1..N, then update_polar.
void clear_spectrum(WaveformRecord& wave);
// C(k) = |A + jB|; D(k) = atan2(B, A), or 0 where A(k) is exactly 0.
void update_polar(WaveformRecord& wave);

}  // namespace sigshape
