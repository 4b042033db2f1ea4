// Sines and cosines of many angles at once, for the sums of harmonics that both programs
// evaluate by the tens of thousands (time responses, envelopes, the coefficients of each
// waveform segment). The same angles as before go in; only the evaluation is faster.
#pragma once

#include <bit>
#include <cstdint>

#include "lib/processor_path.h"

namespace zt {

// How the sines and cosines are evaluated:
// - reference: the C library, one call per angle (what the programs always did);
// - portable: this module's own kernel in plain C++, which the compilers vectorise;
// - avx2: the same kernel compiled for 256-bit vectors (x86-64 processors with AVX2).
// automatic takes the kernel on the processor path (lib/processor_path.h).
// The kernel's values are within about 1.1E-16 of the true sines and cosines (an absolute
// bound: near a zero the relative error is larger), within 2^-52 of the C library's; angles
// of magnitude 1E6 or more, zeros, infinities and NaN go to the C library on every path.
enum class TrigPath { automatic, reference, portable, avx2 };

bool trig_path_available(TrigPath path);
// Chooses the path (tests and benchmarks); false, and nothing changed, if not available.
bool set_trig_path(TrigPath path);
// The path in use: the one chosen, else the kernel on the processor path (never automatic).
TrigPath trig_path();

// c[i] = cos(x[i]) for i < n.
void cos_many(const double* x, double* c, int n);
// s[i] = sin(x[i]) for i < n.
void sin_many(const double* x, double* s, int n);
// s[i] = sin(x[i]), c[i] = cos(x[i]) for i < n.
void sincos_many(const double* x, double* s, double* c, int n);
// The same, the same bits, for angles the caller knows to be nonzero and of magnitude
// below kTrigReducible (NaN excluded): the kernel leaves out its test for the library's
// angles. Any other angle gives an unspecified value.
constexpr double kTrigReducible = 1.0E6;
void sincos_many_reducible(const double* x, double* s, double* c, int n);

// Terms of a sum of harmonics: magnitude[t] cos(frequency[t] w + phase[t]) for t < count.
struct CosineTerms {
  const double* frequency;
  const double* phase;
  const double* magnitude;
  int count;
  double start;        // the value the sum starts from
  double shift = 0.0;  // added to frequency times w first, by shifted_cos_sums
};

// sums[i] = start + the terms at w[i], added in order, for i < points; each angle is
// frequency[t] * w[i] + phase[t], rounded as written.
void cos_sums(const double* w, int points, const CosineTerms& terms, double* sums);
// The same with the angles (frequency[t] * w[i] + shift) + phase[t].
void shifted_cos_sums(const double* w, int points, const CosineTerms& terms, double* sums);
// The same with the angles (frequency[t] * w[i] + phase[t]) + shift.
void cos_sums_shifted_last(const double* w, int points, const CosineTerms& terms, double* sums);

// Terms along a chain of frequencies: at point time T the frequency a starts at
// first_frequency * T and goes up by T * spacing before each term; term t is
// magnitude[t] cos(scale * a + phase[t]), left out if |magnitude[t]| < smallest.
struct ChainedTerms {
  const double* phase;
  const double* magnitude;
  int count;
  double start;  // the value the sum starts from
  double first_frequency;
  double spacing;
  double scale;
  double smallest;
};

// sums[i] = start + the terms at time[i], added in order, for i < points.
void chained_cos_sums(const double* time, int points, const ChainedTerms& terms, double* sums);

// The kernel itself, for a caller that fuses it into a loop of its own (the ramp of a
// waveform segment: its angles, their sines and cosines and its coefficients in one
// pass, no arrays between the steps); the batch calls above use the same code. Below
// kTrigReducible, n = round(x * 64/pi) has at most 25 bits, so n times the 28-bit first
// part of pi/64 is exact and the reduced angle keeps an absolute accuracy of 1E-18.
namespace trig_kernel {

constexpr double kRoundingShift = 0x1.8p52;  // adding it rounds to an integer, in the low bits
constexpr double kSixtyFourOverPi = 0x1.45f306dc9c883p+4;
constexpr double kPiOver64Part1 = 0x1.921fb54p-5;         // first 28 bits of pi/64
constexpr double kPiOver64Part2 = 0x1.10b4611a62633p-35;  // the next 53 (5E-28 short)

// sin r = r + r^3 (S1 + r^2 S2 + r^4 S3) and cos r - 1 = r^2 (-1/2 + r^2 C2 + r^4 C3) on
// |r| <= pi/128: Taylor series, the first term left out below 1E-20 and 4E-18.
constexpr double kS1 = -1.0 / 6.0;
constexpr double kS2 = 1.0 / 120.0;
constexpr double kS3 = -1.0 / 5040.0;
constexpr double kC2 = 1.0 / 24.0;
constexpr double kC3 = -1.0 / 720.0;

constexpr int kSteps = 128;  // of pi/64, round the circle

// sin of j pi/64 for j = 0 .. kSteps + kSteps/4 - 1, correctly rounded: cos j pi/64 is
// the entry a quarter turn on, so that a look-up of either is one load with the index
// scaled by the address.
constexpr int kQuarter = kSteps / 4;
inline constexpr double kSinTable[kSteps + kQuarter] = {
    0.0, 0.049067674327418015, 0.0980171403295606, 0.14673047445536175, 0.19509032201612828, 0.2429801799032639,
    0.2902846772544624, 0.33688985339222005, 0.3826834323650898, 0.4275550934302821, 0.47139673682599764,
    0.5141027441932218, 0.5555702330196022, 0.5956993044924334, 0.6343932841636455, 0.6715589548470184,
    0.7071067811865476, 0.7409511253549591, 0.773010453362737, 0.8032075314806449, 0.8314696123025452,
    0.8577286100002721, 0.881921264348355, 0.9039892931234433, 0.9238795325112867, 0.9415440651830208,
    0.9569403357322088, 0.970031253194544, 0.9807852804032304, 0.989176509964781, 0.9951847266721969,
    0.9987954562051724, 1.0, 0.9987954562051724, 0.9951847266721969, 0.989176509964781, 0.9807852804032304,
    0.970031253194544, 0.9569403357322088, 0.9415440651830208, 0.9238795325112867, 0.9039892931234433,
    0.881921264348355, 0.8577286100002721, 0.8314696123025452, 0.8032075314806449, 0.773010453362737,
    0.7409511253549591, 0.7071067811865476, 0.6715589548470184, 0.6343932841636455, 0.5956993044924334,
    0.5555702330196022, 0.5141027441932218, 0.47139673682599764, 0.4275550934302821, 0.3826834323650898,
    0.33688985339222005, 0.2902846772544624, 0.2429801799032639, 0.19509032201612828, 0.14673047445536175,
    0.0980171403295606, 0.049067674327418015, 0.0, -0.049067674327418015, -0.0980171403295606, -0.14673047445536175,
    -0.19509032201612828, -0.2429801799032639, -0.2902846772544624, -0.33688985339222005, -0.3826834323650898,
    -0.4275550934302821, -0.47139673682599764, -0.5141027441932218, -0.5555702330196022, -0.5956993044924334,
    -0.6343932841636455, -0.6715589548470184, -0.7071067811865476, -0.7409511253549591, -0.773010453362737,
    -0.8032075314806449, -0.8314696123025452, -0.8577286100002721, -0.881921264348355, -0.9039892931234433,
    -0.9238795325112867, -0.9415440651830208, -0.9569403357322088, -0.970031253194544, -0.9807852804032304,
    -0.989176509964781, -0.9951847266721969, -0.9987954562051724, -1.0, -0.9987954562051724, -0.9951847266721969,
    -0.989176509964781, -0.9807852804032304, -0.970031253194544, -0.9569403357322088, -0.9415440651830208,
    -0.9238795325112867, -0.9039892931234433, -0.881921264348355, -0.8577286100002721, -0.8314696123025452,
    -0.8032075314806449, -0.773010453362737, -0.7409511253549591, -0.7071067811865476, -0.6715589548470184,
    -0.6343932841636455, -0.5956993044924334, -0.5555702330196022, -0.5141027441932218, -0.47139673682599764,
    -0.4275550934302821, -0.3826834323650898, -0.33688985339222005, -0.2902846772544624, -0.2429801799032639,
    -0.19509032201612828, -0.14673047445536175, -0.0980171403295606, -0.049067674327418015, 0.0,
    0.049067674327418015, 0.0980171403295606, 0.14673047445536175, 0.19509032201612828, 0.2429801799032639,
    0.2902846772544624, 0.33688985339222005, 0.3826834323650898, 0.4275550934302821, 0.47139673682599764,
    0.5141027441932218, 0.5555702330196022, 0.5956993044924334, 0.6343932841636455, 0.6715589548470184,
    0.7071067811865476, 0.7409511253549591, 0.773010453362737, 0.8032075314806449, 0.8314696123025452,
    0.8577286100002721, 0.881921264348355, 0.9039892931234433, 0.9238795325112867, 0.9415440651830208,
    0.9569403357322088, 0.970031253194544, 0.9807852804032304, 0.989176509964781, 0.9951847266721969,
    0.9987954562051724,
};

// Sine and cosine of one nonzero angle below kTrigReducible (a zero would lose its sign);
// `kSin` and `kCos` say which are wanted. With x = a + r, a = n pi/64 from the table,
//   cos x = cos a + (cos a (cos r - 1) - sin a sin r),
//   sin x = sin a + (sin a (cos r - 1) + cos a sin r):
// the bracket is under 0.025, so its rounding is lost against the table's and the last
// addition's (each at most 2^-54): the error stays within about 1.2E-16 of the true value.
// Branch-free, so a loop over angles that calls it becomes vector code; the table look-ups
// are single loads.
template <bool kSin, bool kCos>
inline __attribute__((always_inline)) void sine_cosine(double x, double& s, double& c) {
  const double shifted = x * kSixtyFourOverPi + kRoundingShift;
  const std::uint64_t j = std::bit_cast<std::uint64_t>(shifted) & (kSteps - 1);
  const double n = shifted - kRoundingShift;
  const double r = (x - n * kPiOver64Part1) - n * kPiOver64Part2;
  const double ca = kSinTable[j + kQuarter], sa = kSinTable[j];
  const double z = r * r;
  const double sin_r = r + r * z * (kS1 + z * (kS2 + z * kS3));
  const double cos_r_less_1 = z * (-0.5 + z * (kC2 + z * kC3));
  if (kSin) s = sa + (sa * cos_r_less_1 + ca * sin_r);
  if (kCos) c = ca + (ca * cos_r_less_1 - sa * sin_r);
}

#if ZT_X86_64
// The same steps for the four angles of a 256-bit vector (x86-64 with AVX2), written out,
// so that a caller's loop keeps its values in registers where the compiler's own vector
// form of a long loop body spills them; the same operations, the same bits.
template <bool kSin, bool kCos>
__attribute__((target("avx2"), always_inline)) inline void sine_cosine4(__m256d x, __m256d& s, __m256d& c) {
  const __m256d scaled = _mm256_mul_pd(x, _mm256_set1_pd(kSixtyFourOverPi));
  const __m256d shifted = _mm256_add_pd(scaled, _mm256_set1_pd(kRoundingShift));
  const __m256i j = _mm256_and_si256(_mm256_castpd_si256(shifted), _mm256_set1_epi64x(kSteps - 1));
  // n = shifted - the shift, the nearest integer to the scaled angle (ties to even, as
  // the addition rounds): rounded directly, a step shorter on the way to r.
  const __m256d n = _mm256_round_pd(scaled, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  const __m256d r = _mm256_sub_pd(_mm256_sub_pd(x, _mm256_mul_pd(n, _mm256_set1_pd(kPiOver64Part1))),
                                  _mm256_mul_pd(n, _mm256_set1_pd(kPiOver64Part2)));
  const __m128i low = _mm256_castsi256_si128(j), high = _mm256_extracti128_si256(j, 1);
  const long long j0 = _mm_cvtsi128_si64(low), j1 = _mm_extract_epi64(low, 1);
  const long long j2 = _mm_cvtsi128_si64(high), j3 = _mm_extract_epi64(high, 1);
  const __m256d sa = _mm256_set_pd(kSinTable[j3], kSinTable[j2], kSinTable[j1], kSinTable[j0]);
  const __m256d ca = _mm256_set_pd(kSinTable[j3 + kQuarter], kSinTable[j2 + kQuarter], kSinTable[j1 + kQuarter],
                                   kSinTable[j0 + kQuarter]);
  const __m256d z = _mm256_mul_pd(r, r);
  const __m256d polynomial = _mm256_add_pd(
      _mm256_set1_pd(kS1), _mm256_mul_pd(z, _mm256_add_pd(_mm256_set1_pd(kS2), _mm256_mul_pd(z, _mm256_set1_pd(kS3)))));
  const __m256d sin_r = _mm256_add_pd(r, _mm256_mul_pd(_mm256_mul_pd(r, z), polynomial));
  const __m256d cos_r_less_1 = _mm256_mul_pd(
      z, _mm256_add_pd(_mm256_set1_pd(-0.5),
                       _mm256_mul_pd(z, _mm256_add_pd(_mm256_set1_pd(kC2), _mm256_mul_pd(z, _mm256_set1_pd(kC3))))));
  if (kSin) s = _mm256_add_pd(sa, _mm256_add_pd(_mm256_mul_pd(sa, cos_r_less_1), _mm256_mul_pd(ca, sin_r)));
  if (kCos) c = _mm256_add_pd(ca, _mm256_sub_pd(_mm256_mul_pd(ca, cos_r_less_1), _mm256_mul_pd(sa, sin_r)));
}
#endif

}  // namespace trig_kernel

}  // namespace zt
