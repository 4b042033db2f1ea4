// Sines and cosines of blocks of angles, to an absolute accuracy of about 1E-16, which is
// what the sums of harmonics need: x = n pi/64 + r with |r| <= pi/128 (reduction in two
// parts, Cody and Waite), then cos x and sin x from a table at n pi/64 and short Taylor
// polynomials of r. Every lane takes the same branch-free steps, so g++ and clang turn each
// block loop into vector code (SSE2 or NEON, or AVX2 in the x86-64 copy) without
// intrinsics. No step may be fused into a multiply-add (the build forbids contraction), so
// every path gives the same bits on every host.
#include "lib/fast_trig.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zt {

namespace {

constexpr int kLanes = 16;  // angles of one block
constexpr int kPoints = 16;  // time points of one block of sums

// Below this magnitude n = round(x * 64/pi) has at most 25 bits, so n times the 28-bit
// first part of pi/64 is exact and the reduced angle keeps an absolute accuracy of 1E-18.
constexpr double kReducible = 1.0E6;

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

// cos and sin of j pi/64, correctly rounded; two arrays, so that a look-up is one load
// with the index scaled by the address.
constexpr double kCosTable[kSteps] = {
    1.0, 0.9987954562051724, 0.9951847266721969, 0.989176509964781, 0.9807852804032304, 0.970031253194544,
    0.9569403357322088, 0.9415440651830208, 0.9238795325112867, 0.9039892931234433, 0.881921264348355,
    0.8577286100002721, 0.8314696123025452, 0.8032075314806449, 0.773010453362737, 0.7409511253549591,
    0.7071067811865476, 0.6715589548470184, 0.6343932841636455, 0.5956993044924334, 0.5555702330196022,
    0.5141027441932218, 0.47139673682599764, 0.4275550934302821, 0.3826834323650898, 0.33688985339222005,
    0.2902846772544624, 0.2429801799032639, 0.19509032201612828, 0.14673047445536175, 0.0980171403295606,
    0.049067674327418015, 0.0, -0.049067674327418015, -0.0980171403295606, -0.14673047445536175,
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
constexpr double kSinTable[kSteps] = {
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
    0.0980171403295606, 0.049067674327418015, 0.0, -0.049067674327418015, -0.0980171403295606,
    -0.14673047445536175, -0.19509032201612828, -0.2429801799032639, -0.2902846772544624, -0.33688985339222005,
    -0.3826834323650898, -0.4275550934302821, -0.47139673682599764, -0.5141027441932218, -0.5555702330196022,
    -0.5956993044924334, -0.6343932841636455, -0.6715589548470184, -0.7071067811865476, -0.7409511253549591,
    -0.773010453362737, -0.8032075314806449, -0.8314696123025452, -0.8577286100002721, -0.881921264348355,
    -0.9039892931234433, -0.9238795325112867, -0.9415440651830208, -0.9569403357322088, -0.970031253194544,
    -0.9807852804032304, -0.989176509964781, -0.9951847266721969, -0.9987954562051724, -1.0, -0.9987954562051724,
    -0.9951847266721969, -0.989176509964781, -0.9807852804032304, -0.970031253194544, -0.9569403357322088,
    -0.9415440651830208, -0.9238795325112867, -0.9039892931234433, -0.881921264348355, -0.8577286100002721,
    -0.8314696123025452, -0.8032075314806449, -0.773010453362737, -0.7409511253549591, -0.7071067811865476,
    -0.6715589548470184, -0.6343932841636455, -0.5956993044924334, -0.5555702330196022, -0.5141027441932218,
    -0.47139673682599764, -0.4275550934302821, -0.3826834323650898, -0.33688985339222005, -0.2902846772544624,
    -0.2429801799032639, -0.19509032201612828, -0.14673047445536175, -0.0980171403295606, -0.049067674327418015,
};

// Sine and cosine of one angle below kReducible; `kSin` and `kCos` say which are wanted.
// With x = a + r, a = n pi/64 from the table,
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
  const double ca = kCosTable[j], sa = kSinTable[j];
  const double z = r * r;
  const double sin_r = r + r * z * (kS1 + z * (kS2 + z * kS3));
  const double cos_r_less_1 = z * (-0.5 + z * (kC2 + z * kC3));
  if (kSin) s = sa + (sa * cos_r_less_1 + ca * sin_r);
  if (kCos) c = ca + (ca * cos_r_less_1 - sa * sin_r);
}

// Angles the reduction does not cover, and NaN, take the library's values; so do zeros,
// whose sign the reduction would lose.
inline bool for_the_library(double x) { return !(std::fabs(x) < kReducible) || x == 0.0; }

// Sines and cosines of one block of angles.
template <bool kSin, bool kCos, int kCount = kLanes>
inline __attribute__((always_inline)) void block(const double* x, double* s, double* c) {
  // The test is a lane mask, so that the loop stays vector code.
  std::uint64_t outside = 0;
  for (int i = 0; i < kCount; ++i) outside |= static_cast<std::uint64_t>(for_the_library(x[i]));
  double in[kCount];  // kept only for the library's angles: s or c may be x itself
  if (outside) std::memcpy(in, x, sizeof in);
  double unused = 0.0;
  for (int i = 0; i < kCount; ++i) sine_cosine<kSin, kCos>(x[i], kSin ? s[i] : unused, kCos ? c[i] : unused);
  if (!outside) return;
  for (int i = 0; i < kCount; ++i) {
    if (for_the_library(in[i])) {
      if (kSin) s[i] = std::sin(in[i]);
      if (kCos) c[i] = std::cos(in[i]);
    }
  }
}

// Whole blocks in place; the last part block through a padded copy.
template <bool kSin, bool kCos>
inline __attribute__((always_inline)) void many(const double* x, double* s, double* c, int n) {
  if (n <= 0) return;
  int i = 0;
  for (; i + kLanes <= n; i += kLanes) block<kSin, kCos>(x + i, kSin ? s + i : s, kCos ? c + i : c);
  if (i == n) return;
  const std::size_t rest = sizeof(double) * static_cast<std::size_t>(n - i);
  // The unused lanes hold 1, which the kernel takes itself (a 0 would go to the library).
  double in[kLanes], so[kLanes], co[kLanes];
  for (double& v : in) v = 1.0;
  std::memcpy(in, x + i, rest);
  block<kSin, kCos>(in, so, co);
  if (kSin) std::memcpy(s + i, so, rest);
  if (kCos) std::memcpy(c + i, co, rest);
}

// Sums of harmonics at up to kLanes points in one pass, with no arrays of angles or
// cosines: for each term in order the angles of all the points, their cosines, and each
// point's running sum. The angle is f w + phase, or (f w + shift) + phase when kShifted;
// each angle and each sum rounded exactly as the reference path does, term by term.
// `kChecked` false: the caller has made sure that no angle needs the library (a cosine of
// a zero needs none), and the whole step is one loop.
template <bool kShifted, bool kChecked>
inline __attribute__((always_inline)) void sums_block(const double* w, const CosineTerms& terms, double* sums) {
  double sum[kPoints], angle[kPoints], cosine[kPoints];
  for (double& v : sum) v = terms.start;
  for (int t = 0; t < terms.count; ++t) {
    const double f = terms.frequency[t], phase = terms.phase[t], m = terms.magnitude[t];
    if (kChecked) {
      for (int i = 0; i < kPoints; ++i) angle[i] = kShifted ? (f * w[i] + terms.shift) + phase : f * w[i] + phase;
      block<false, true, kPoints>(angle, nullptr, cosine);
      for (int i = 0; i < kPoints; ++i) sum[i] += m * cosine[i];
    } else {
      for (int i = 0; i < kPoints; ++i) {
        double unused = 0.0, c = 0.0;
        sine_cosine<false, true>(kShifted ? (f * w[i] + terms.shift) + phase : f * w[i] + phase, unused, c);
        sum[i] += m * c;
      }
    }
  }
  std::memcpy(sums, sum, sizeof sum);
}

// Whole blocks of points, then the last part block with its unused lanes at the last point.
template <bool kShifted, bool kChecked>
inline __attribute__((always_inline)) void sums_of(const double* w, int points, const CosineTerms& terms, double* out) {
  int i = 0;
  for (; i + kPoints <= points; i += kPoints) sums_block<kShifted, kChecked>(w + i, terms, out + i);
  if (i >= points) return;
  double at[kPoints], value[kPoints];
  for (int k = 0; k < kPoints; ++k) at[k] = w[i + std::min(k, points - i - 1)];
  sums_block<kShifted, kChecked>(at, terms, value);
  std::memcpy(out + i, value, sizeof(double) * static_cast<std::size_t>(points - i));
}

// When no angle can reach kReducible (nor be NaN: the bound would be NaN), the kernel
// leaves out its lane test; a cosine of a zero needs none.
template <bool kShifted>
inline __attribute__((always_inline)) void sums(const double* w, int points, const CosineTerms& terms, double* out) {
  double most_w = 0.0, most_f = 0.0, most_phase = 0.0;
  auto widen = [](double& most, double v) {
    if (std::fabs(v) > most || std::isnan(v)) most = std::fabs(v);  // a NaN stays
  };
  for (int i = 0; i < points; ++i) widen(most_w, w[i]);
  for (int t = 0; t < terms.count; ++t) {
    widen(most_f, terms.frequency[t]);
    widen(most_phase, terms.phase[t]);
  }
  if (kShifted) widen(most_phase, std::fabs(most_phase) + std::fabs(terms.shift));
  // The 1.001 covers the roundings of the angles' products and sums.
  if ((most_f * most_w + most_phase) * 1.001 < kReducible)
    sums_of<kShifted, false>(w, points, terms, out);
  else
    sums_of<kShifted, true>(w, points, terms, out);
}

template <bool kShifted>
void sums_portable(const double* w, int points, const CosineTerms& terms, double* out) {
  sums<kShifted>(w, points, terms, out);
}

template <bool kShifted>
void sums_reference(const double* w, int points, const CosineTerms& terms, double* out) {
  for (int i = 0; i < points; ++i) {
    double sum = terms.start;
    for (int t = 0; t < terms.count; ++t) {
      const double f = terms.frequency[t];
      const double angle = kShifted ? (f * w[i] + terms.shift) + terms.phase[t] : f * w[i] + terms.phase[t];
      sum += terms.magnitude[t] * std::cos(angle);
    }
    out[i] = sum;
  }
}

template <bool kSin, bool kCos>
void many_portable(const double* x, double* s, double* c, int n) {
  many<kSin, kCos>(x, s, c, n);
}

#if defined(__x86_64__)
#define ZT_TRIG_X86_64 1
template <bool kSin, bool kCos>
__attribute__((target("avx2"))) void many_avx2(const double* x, double* s, double* c, int n) {
  many<kSin, kCos>(x, s, c, n);
}
template <bool kShifted>
__attribute__((target("avx2"))) void sums_avx2(const double* w, int points, const CosineTerms& terms, double* out) {
  sums<kShifted>(w, points, terms, out);
}
#else
#define ZT_TRIG_X86_64 0
#endif

template <bool kSin, bool kCos>
void many_reference(const double* x, double* s, double* c, int n) {
  for (int i = 0; i < n; ++i) {
    if (kSin) s[i] = std::sin(x[i]);
    if (kCos) c[i] = std::cos(x[i]);
  }
}

TrigPath chosen_path = TrigPath::automatic;

TrigPath active_path() {
  if (chosen_path == TrigPath::automatic) {
    chosen_path = TrigPath::portable;
#if ZT_TRIG_X86_64
    if (__builtin_cpu_supports("avx2")) chosen_path = TrigPath::avx2;
#endif
  }
  return chosen_path;
}

template <bool kSin, bool kCos>
void dispatch(const double* x, double* s, double* c, int n) {
  switch (active_path()) {
    case TrigPath::reference: many_reference<kSin, kCos>(x, s, c, n); return;
#if ZT_TRIG_X86_64
    case TrigPath::avx2: many_avx2<kSin, kCos>(x, s, c, n); return;
#endif
    default: many_portable<kSin, kCos>(x, s, c, n); return;
  }
}

template <bool kShifted>
void dispatch_sums(const double* w, int points, const CosineTerms& terms, double* out) {
  if (points <= 0) return;
  switch (active_path()) {
    case TrigPath::reference: sums_reference<kShifted>(w, points, terms, out); return;
#if ZT_TRIG_X86_64
    case TrigPath::avx2: sums_avx2<kShifted>(w, points, terms, out); return;
#endif
    default: sums_portable<kShifted>(w, points, terms, out); return;
  }
}

}  // namespace

bool trig_path_available(TrigPath path) {
  switch (path) {
    case TrigPath::automatic:
    case TrigPath::reference:
    case TrigPath::portable:
      return true;
    case TrigPath::avx2:
#if ZT_TRIG_X86_64
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
  }
  return false;
}

bool set_trig_path(TrigPath path) {
  if (!trig_path_available(path)) return false;
  chosen_path = path;
  return true;
}

TrigPath trig_path() { return active_path(); }

void cos_many(const double* x, double* c, int n) { dispatch<false, true>(x, nullptr, c, n); }
void sin_many(const double* x, double* s, int n) { dispatch<true, false>(x, s, nullptr, n); }
void sincos_many(const double* x, double* s, double* c, int n) { dispatch<true, true>(x, s, c, n); }

void cos_sums(const double* w, int points, const CosineTerms& terms, double* sums) {
  dispatch_sums<false>(w, points, terms, sums);
}
void shifted_cos_sums(const double* w, int points, const CosineTerms& terms, double* sums) {
  dispatch_sums<true>(w, points, terms, sums);
}

}  // namespace zt
