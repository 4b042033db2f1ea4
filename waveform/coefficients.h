// The described waveform and its Fourier coefficients: each straight-line segment is
// integrated in closed form and added to the tables as it is entered.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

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

// The sines and cosines that a ramp's harmonics k = 2..N need, taken together by the
// batch kernel: of x = n omega0 duration, of x/2 and of y = n omega0 phase time (n = k - 1).
// x and y share one table, x in the first half and y from kRampAngleY on (their sines and
// cosines likewise), so that one call of the kernel takes both when the padded x fill
// their half.
constexpr int kRampAngleY = kMaxCoefficients;
// Each table starts on a 32-byte boundary, as g++ places a static table: the vector
// loops over them then take whole aligned blocks.
constexpr std::size_t kTableAlignment = 32;
struct RampAngles {
  alignas(kTableAlignment) std::array<double, 2 * kMaxCoefficients> angle;
  alignas(kTableAlignment) std::array<double, 2 * kMaxCoefficients> sine;
  alignas(kTableAlignment) std::array<double, 2 * kMaxCoefficients> cosine;
  alignas(kTableAlignment) std::array<double, kMaxCoefficients> half_x;
  alignas(kTableAlignment) std::array<double, kMaxCoefficients> sin_half_x;
  // x^3/3! - x^5/5! + ... where x is short
  alignas(kTableAlignment) std::array<double, kMaxCoefficients> series;
};

// A flat block's single-precision terms of harmonics k = 2..N: amplitude, the phases
// alpha (half the duration) and beta (the middle), and their sines and cosine.
struct FlatTerms {
  alignas(kTableAlignment) std::array<float, kMaxCoefficients> a;
  alignas(kTableAlignment) std::array<float, kMaxCoefficients> alpha;
  alignas(kTableAlignment) std::array<float, kMaxCoefficients> beta;
  alignas(kTableAlignment) std::array<float, kMaxCoefficients> sin_alpha;
  alignas(kTableAlignment) std::array<float, kMaxCoefficients> sin_beta;
  alignas(kTableAlignment) std::array<float, kMaxCoefficients> cos_beta;
};

// The work tables of add_segment, kept by the program from segment to segment (the sines
// of a flat block's alpha are kept while its duration is the same). The ramp's vector
// loops also read lanes beyond the harmonics in use, masked off: a scratch record starts
// zeroed (static, or value-initialised: SegmentScratch scratch{};), so those hold numbers.
// The tables have no initialisers of their own, so that a program's record does not
// touch their pages at start-up.
struct SegmentScratch {
  std::uint64_t flat_alpha_step = 0;  // bits of the alpha step of the kept sines
  int flat_alpha_count = 0;           // harmonics whose sines of alpha are kept; 0 = none
  RampAngles ramp;
  FlatTerms flat;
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
void add_segment(WaveformRecord& wave, SegmentScratch& scratch);
// A(k) = B(k) = 0 for k = 1..N, then update_polar.
void clear_spectrum(WaveformRecord& wave);
// C(k) = |A + jB|; D(k) = atan2(B, A), or 0 where A(k) is exactly 0.
void update_polar(WaveformRecord& wave);

}  // namespace sigshape
