// Single-precision sines and cosines, evaluated as the C library evaluates sinf, cosf and
// sincosf (glibc 2.28 and later): in double precision, the angle reduced by pi/2 (up to
// 120 by one multiple, beyond by a fixed-point product with a 192-bit table of 4/pi),
// then a short sine or cosine polynomial, rounded once to float. The library may fuse
// some of its steps into multiply-adds (its x86-64 build does on processors with FMA, its
// aarch64 build may), which moves the double result before the rounding by a few units
// in its last place; so the reduction here is computed to equal the fused one, and every
// lane whose double result lies within 2^-40 of a float rounding midpoint takes the
// library's own value (about one lane in 30000). Each step is a loop over a block of lanes
// with masks instead of branches, so the compilers vectorise it; the AVX2 path has a form
// of its own in intrinsics (below).
#include "lib/float_trig.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "lib/processor_path.h"

namespace zt {

namespace {

constexpr int kLanes = 16;

// Float bit patterns (sign cleared) of the range boundaries.
constexpr std::uint32_t kTinyBits = 0x39800000;   // 2^-12: below it sin x = x, cos x = 1
constexpr std::uint32_t kLargeBits = 0x42f00000;  // 120: from it the table reduction
constexpr std::uint32_t kInfBits = 0x7f800000;

constexpr double kInvHalfPiScaled = 0x1.45F306DC9C883p+23;  // 2/pi times 2^24
constexpr double kHalfPi = 0x1.921FB54442D18p0;
// pi/2 in two parts: n times either is exact for n < 2^20, so (x - n P1) - n P2 rounds
// x - n pi/2 once, as a fused multiply-add does.
constexpr double kHalfPiPart1 = 0x1.921FB544p0;
constexpr double kHalfPiPart2 = kHalfPi - kHalfPiPart1;
constexpr double kHalfPiScaledDown = 0x1.921FB54442D18p-62;  // pi/2 times 2^-62

// 4/pi, 8 more bits per entry.
constexpr std::uint32_t kFourOverPi[24] = {
    0xa2,       0xa2f9,     0xa2f983,   0xa2f9836e, 0xf9836e4e, 0x836e4e44, 0x6e4e4415, 0x4e441529,
    0x441529fc, 0x1529fc27, 0x29fc2757, 0xfc2757d1, 0x2757d1f5, 0x57d1f534, 0xd1f534dd, 0xf534ddc0,
    0x34ddc0db, 0xddc0db62, 0xc0db6295, 0xdb629599, 0x6295993c, 0x95993c43, 0x993c4390, 0x3c439041};

constexpr double kS1 = -0x1.555545995a603p-3;
constexpr double kS2 = 0x1.1107605230bc4p-7;
constexpr double kS3 = -0x1.994eb3774cf24p-13;
constexpr double kC0 = 1.0;
constexpr double kC1 = -0x1.ffffffd0c621cp-2;
constexpr double kC2 = 0x1.55553e1068f19p-5;
constexpr double kC3 = -0x1.6c087e89a359dp-10;
constexpr double kC4 = 0x1.99343027bf8c3p-16;

// A double result is near a float rounding midpoint when its 29 bits below the float's
// last place are within this many units of half of it.
constexpr std::uint64_t kGuard = std::uint64_t{1} << 13;

// All ones where a < b (both below 2^63): a shift, not a compare, which SSE2 lacks for
// 64-bit lanes.
std::uint64_t below(std::uint64_t a, std::uint64_t b) { return std::uint64_t{0} - ((a - b) >> 63); }

// `when` where `m` is all ones, else `otherwise`: a mask, not a branch, so that it vectorises.
double select(std::uint64_t m, double when, double otherwise) {
  return std::bit_cast<double>((std::bit_cast<std::uint64_t>(when) & m) | (std::bit_cast<std::uint64_t>(otherwise) & ~m));
}

// The parts of an angle's table reduction that take a lookup or a per-lane shift, done
// lane by lane before the vector steps.
struct LargeParts {
  std::uint32_t m[kLanes], low[kLanes], t4[kLanes], t8[kLanes];
};

// Sine and cosine of lane i in double precision, before the rounding to float. The
// quadrant q of the reduced angle r chooses, as the library does: the polynomial argument
// r with its sign flipped where q is 1 or 2, the sine polynomial for the sine where the
// reduction's own count is even (else the cosine polynomial), the cosine polynomial
// negated where q is 2 or 3. For angles of 120 and more (`kLarge`: some lane of the block
// has one) the reduction works on the magnitude, and q adds the angle's sign to the count.
// Which reductions a block needs: all its angles below 120, all from 120 on, or both.
enum class Reach { medium, large, mixed };

template <Reach kReach>
inline __attribute__((always_inline)) void evaluate(const float* x, const std::uint32_t* bits32, const LargeParts& t,
                                                    int i, double& sine, double& cosine) {
  double r = 0.0;
  std::uint64_t count = 0, q = 0;
  if (kReach != Reach::large) {
    const double angle = static_cast<double>(x[i]);
    // (Lanes of 120 and more would overflow the count: they reduce 0 here.)
    const double v = kReach == Reach::mixed ? select(~below(bits32[i] & 0x7fffffff, kLargeBits), 0.0, angle) : angle;
    const std::int32_t n = (static_cast<std::int32_t>(v * kInvHalfPiScaled) + 0x800000) >> 24;
    const double nd = n;
    r = (v - nd * kHalfPiPart1) - nd * kHalfPiPart2;
    count = static_cast<std::uint64_t>(static_cast<std::int64_t>(n));
    q = count;
  }
  if (kReach != Reach::medium) {
    const std::uint64_t r1 = std::uint64_t{t.m[i]} * t.t4[i];
    const std::uint64_t r2 = std::uint64_t{t.m[i]} * t.t8[i];
    std::uint64_t fixed = ((r2 >> 32) | (std::uint64_t{t.low[i]} << 32)) + r1;
    const std::uint64_t n = (fixed + (std::uint64_t{1} << 61)) >> 62;
    fixed -= n << 62;
    // The signed 64-bit value to double, rounded once: its two halves are exact doubles.
    const std::uint64_t high_bits = 0x4338000000000000 + static_cast<std::uint64_t>(static_cast<std::int64_t>(fixed) >> 32);
    const double high = std::bit_cast<double>(high_bits) - 0x1.8p52;
    const double low = std::bit_cast<double>(0x4330000000000000 | (fixed & 0xffffffff)) - 0x1p52;
    const double large_r = (high * 0x1p32 + low) * kHalfPiScaledDown;
    const std::uint64_t large_q = n + (bits32[i] >> 31);
    if (kReach == Reach::large) {
      r = large_r;
      count = n;
      q = large_q;
    } else {
      const std::uint64_t large = ~below(bits32[i] & 0x7fffffff, kLargeBits);
      r = select(large, large_r, r);
      count = (n & large) | (count & ~large);
      q = (large_q & large) | (q & ~large);
    }
  }
  const double arg = std::bit_cast<double>(std::bit_cast<std::uint64_t>(r) ^ (((q ^ (q >> 1)) & 1) << 63));
  const double x2 = r * r;
  const double x3 = arg * x2;
  const double s1 = kS2 + x2 * kS3;
  const double x5 = x3 * x2;
  const double sp = arg + x3 * kS1;
  const double sin_poly = sp + x5 * s1;
  const double x4 = x2 * x2;
  const double c2 = kC3 + x2 * kC4;
  const double c1 = kC0 + x2 * kC1;
  const double x6 = x4 * x2;
  const double cp = c1 + x4 * kC2;
  const double cos_poly = std::bit_cast<double>(std::bit_cast<std::uint64_t>(cp + x6 * c2) ^ (((q >> 1) & 1) << 63));
  const std::uint64_t odd = std::uint64_t{0} - (count & 1);
  sine = select(odd, cos_poly, sin_poly);
  cosine = select(odd, sin_poly, cos_poly);
}

// Lanes below 2^-12 (sin x = x, cos x = 1), infinities and NaN, and those whose result
// lies near a rounding midpoint take the library's values; all are rare, so the block is
// tested as a whole (its smallest and largest magnitude, its midpoint offsets or-ed), and
// its lanes one by one only when that test fails.
template <bool kCos>
inline __attribute__((always_inline)) void block(const float* x, float* s, float* c) {
  std::uint32_t bits32[kLanes];
  double sine[kLanes], cosine[kLanes];
  LargeParts t;
  std::memcpy(bits32, x, sizeof bits32);
  std::uint32_t smallest = kInfBits, largest = 0;
  for (int i = 0; i < kLanes; ++i) {
    const std::uint32_t magnitude = bits32[i] & 0x7fffffff;
    smallest = smallest < magnitude ? smallest : magnitude;
    largest = largest > magnitude ? largest : magnitude;
  }
  if (largest >= kLargeBits) {
    // The table entries depend on the exponent's upper bits only, so the lanes of a block
    // mostly share them (from 120 to 512 and on to 2^20): then they are read once.
    const std::uint32_t first_at = (bits32[0] >> 26) & 15;
    std::uint32_t other_at = 0;
    for (int i = 0; i < kLanes; ++i) other_at |= ((bits32[i] >> 26) & 15) ^ first_at;
    for (int i = 0; i < kLanes; ++i) t.m[i] = ((bits32[i] & 0xffffff) | 0x800000) << ((bits32[i] >> 23) & 7);
    if (other_at == 0) {
      const std::uint32_t t0 = kFourOverPi[first_at], t4 = kFourOverPi[first_at + 4], t8 = kFourOverPi[first_at + 8];
      for (int i = 0; i < kLanes; ++i) {
        t.low[i] = t.m[i] * t0;
        t.t4[i] = t4;
        t.t8[i] = t8;
      }
    } else {
      for (int i = 0; i < kLanes; ++i) {
        const std::uint32_t at = (bits32[i] >> 26) & 15;
        t.low[i] = t.m[i] * kFourOverPi[at];
        t.t4[i] = kFourOverPi[at + 4];
        t.t8[i] = kFourOverPi[at + 8];
      }
    }
    if (smallest >= kLargeBits)
      for (int i = 0; i < kLanes; ++i) evaluate<Reach::large>(x, bits32, t, i, sine[i], cosine[i]);
    else
      for (int i = 0; i < kLanes; ++i) evaluate<Reach::mixed>(x, bits32, t, i, sine[i], cosine[i]);
  } else {
    for (int i = 0; i < kLanes; ++i) evaluate<Reach::medium>(x, bits32, t, i, sine[i], cosine[i]);
  }
  for (int i = 0; i < kLanes; ++i) s[i] = static_cast<float>(sine[i]);
  if (kCos)
    for (int i = 0; i < kLanes; ++i) c[i] = static_cast<float>(cosine[i]);
  // Near a midpoint: the 29 bits below the float's last place, less half of it, within
  // kGuard, that is this offset negative; the block's offsets or-ed, and each lane looked
  // at only when their sign is set.
  auto offset = [](double v) {
    return ((std::bit_cast<std::uint64_t>(v) + (kGuard - 0x10000000)) & 0x1fffffff) - 2 * kGuard;
  };
  std::uint64_t near = 0;
  for (int i = 0; i < kLanes; ++i) {
    near |= offset(sine[i]);
    if (kCos) near |= offset(cosine[i]);
  }
  if (!(near >> 63) && smallest >= kTinyBits && largest < kInfBits) return;
  for (int i = 0; i < kLanes; ++i) {
    const std::uint32_t magnitude = bits32[i] & 0x7fffffff;
    const std::uint64_t lane_near = kCos ? offset(sine[i]) | offset(cosine[i]) : offset(sine[i]);
    if ((lane_near >> 63) || magnitude < kTinyBits || magnitude >= kInfBits) {
      // The angle from its bits: s or c may be x itself.
      const float angle = std::bit_cast<float>(bits32[i]);
      s[i] = std::sin(angle);
      if (kCos) c[i] = std::cos(angle);
    }
  }
}

// Whole blocks in place; the last part block through a padded copy.
template <bool kCos>
inline __attribute__((always_inline)) void many(const float* x, float* s, float* c, int n) {
  if (n <= 0) return;
  int i = 0;
  for (; i + kLanes <= n; i += kLanes) block<kCos>(x + i, s + i, kCos ? c + i : c);
  if (i == n) return;
  const std::size_t rest = sizeof(float) * static_cast<std::size_t>(n - i);
  // The unused lanes hold 1, which the kernel takes itself (a 0 would go to the library).
  float in[kLanes], so[kLanes], co[kLanes];
  for (float& v : in) v = 1.0f;
  std::memcpy(in, x + i, rest);
  block<kCos>(in, so, co);
  std::memcpy(s + i, so, rest);
  if (kCos) std::memcpy(c + i, co, rest);
}

template <bool kCos>
void many_portable(const float* x, float* s, float* c, int n) {
  many<kCos>(x, s, c, n);
}

#if ZT_X86_64
// The AVX2 path in intrinsics, at 1.5 to 2.4 times the speed of the form above compiled
// for AVX2 (whose steps pass through arrays on the stack, a vector read back from scalar
// stores waiting for them, and whose table reduction stays partly scalar): a block of 16
// angles whose magnitudes all lie in [2^-12, 2^17) is worked four lanes to a register
// from its floats to its rounded results; any other block goes to the form above. It
// takes the same operations in the same order (none fused), so the same bits, except the
// reduction from 120 on: Cody-Waite (r within 2^-74 of a rounding of the exact value)
// instead of the library's fixed-point table product, whose r differs in its last bits.
// Its float is still the library's where the double result is not near a midpoint and
// the library's own r is accurate enough to fix its result. That r is a fraction of the
// quadrant in 62 fixed-point bits, at most 1.5 units out (2^-60.8 rad; 1.17 units at most
// over this range), so below 2^-41.8 of |r| from |r| = 2^-19 up: inside the midpoint
// guard (2^-40 of the result), with room for both evaluations' roundings. Lanes with a
// smaller |r| (about 200 of the 85 million floats from 120 to 2^17, and angles at exact
// multiples of pi/2) take the library's values as the midpoint lanes do. The count, x
// 2/pi rounded, is the library's: the product is within 2^-35.6 of the exact one, and no
// float from 120 to 2^17 lies closer than 2^-29.4 quadrants to a half-way point between
// two counts (every one looked at).
constexpr std::uint32_t kDirectBits = 0x3f400000;  // 0.75: below it the library reduces nothing
constexpr std::uint32_t kMediumBits = 0x48000000;  // 2^17: from it the form above
// pi/2 in two parts for counts n below 2^17: n times the first is exact, n times the
// second within 2^-74 of n (pi/2 - first).
constexpr double kMediumHalfPi1 = 0x1.921fb5444p0;
constexpr double kMediumHalfPi2 = 0x1.68c234c4c6629p-39;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kRoundShift = 0x1.8p52;  // added and taken off: rounds to an integer

// Which steps a block takes: its angles all below 0.75 (no reduction), all below 120,
// all from 120 on, or some of each.
enum class Span { direct, medium, large, mixed };

// The library's polynomials, their steps in its order: the sine's of the argument a
// (r with its quadrant's sign) and x2 = r r, the cosine's of x2.
__attribute__((target("avx2"), always_inline)) inline __m256d sin_poly_avx2(__m256d a, __m256d x2) {
  const __m256d x3 = _mm256_mul_pd(a, x2);
  const __m256d s1 = _mm256_add_pd(_mm256_set1_pd(kS2), _mm256_mul_pd(x2, _mm256_set1_pd(kS3)));
  const __m256d x5 = _mm256_mul_pd(x3, x2);
  const __m256d sp = _mm256_add_pd(a, _mm256_mul_pd(x3, _mm256_set1_pd(kS1)));
  return _mm256_add_pd(sp, _mm256_mul_pd(x5, s1));
}

__attribute__((target("avx2"), always_inline)) inline __m256d cos_poly_avx2(__m256d x2) {
  const __m256d x4 = _mm256_mul_pd(x2, x2);
  const __m256d c2 = _mm256_add_pd(_mm256_set1_pd(kC3), _mm256_mul_pd(x2, _mm256_set1_pd(kC4)));
  const __m256d c1 = _mm256_add_pd(_mm256_set1_pd(kC0), _mm256_mul_pd(x2, _mm256_set1_pd(kC1)));
  const __m256d x6 = _mm256_mul_pd(x4, x2);
  const __m256d cp = _mm256_add_pd(c1, _mm256_mul_pd(x4, _mm256_set1_pd(kC2)));
  return _mm256_add_pd(cp, _mm256_mul_pd(x6, c2));
}

// Four lanes: their rounded sines (and cosines) stored; returned, a vector whose sign
// bits (of the 32-bit lanes with cosines, else of the 64-bit lanes) are set where a lane
// lies near a midpoint or its reduction is in doubt; with kEachLane, just the sign bits of
// those lanes (with cosines: those of lanes 0, 1, 0, 1, 2, 3, 2, 3).
template <bool kCos, Span kSpan, bool kEachLane = false>
__attribute__((target("avx2"), always_inline)) inline __m256i group_avx2(__m128 xf, float* s, float* c) {
  const __m256d angle = _mm256_cvtps_pd(xf);
  const __m256d abs_mask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffff));
  __m256d r = angle, large = _mm256_setzero_pd();
  __m256i count = _mm256_setzero_si256();
  if (kSpan == Span::medium || kSpan == Span::mixed) {
    // Lanes from 120 on give a nonsense count here and are replaced below.
    const __m128i t = _mm256_cvttpd_epi32(_mm256_mul_pd(angle, _mm256_set1_pd(kInvHalfPiScaled)));
    const __m128i n = _mm_srai_epi32(_mm_add_epi32(t, _mm_set1_epi32(0x800000)), 24);
    const __m256d nd = _mm256_cvtepi32_pd(n);
    r = _mm256_sub_pd(_mm256_sub_pd(angle, _mm256_mul_pd(nd, _mm256_set1_pd(kHalfPiPart1))),
                      _mm256_mul_pd(nd, _mm256_set1_pd(kHalfPiPart2)));
    count = _mm256_cvtepi32_epi64(n);
  }
  if (kSpan == Span::large || kSpan == Span::mixed) {
    // The count is in the low bits of the rounded sum. The library reduces the magnitude
    // and adds the angle's sign to the quadrant; reducing the angle itself instead gives
    // its r negated and its count negated, which choose the same signs and polynomials
    // (sign[-n & 3] = -sign[(n + 1) & 3], -n & 2 = (n + 1) & 2, the same parity).
    const __m256d shift = _mm256_set1_pd(kRoundShift);
    const __m256d rounded = _mm256_add_pd(_mm256_mul_pd(angle, _mm256_set1_pd(kTwoOverPi)), shift);
    const __m256d nd = _mm256_sub_pd(rounded, shift);
    const __m256d rl = _mm256_sub_pd(_mm256_sub_pd(angle, _mm256_mul_pd(nd, _mm256_set1_pd(kMediumHalfPi1))),
                                     _mm256_mul_pd(nd, _mm256_set1_pd(kMediumHalfPi2)));
    if (kSpan == Span::large) {
      r = rl;
      count = _mm256_castpd_si256(rounded);
    } else {
      large = _mm256_cmp_pd(_mm256_and_pd(angle, abs_mask), _mm256_set1_pd(120.0), _CMP_GE_OQ);
      r = _mm256_blendv_pd(r, rl, large);
      count = _mm256_castpd_si256(_mm256_blendv_pd(_mm256_castsi256_pd(count), rounded, large));
    }
  }
  // The quadrant's signs in bit 63: the argument's where the count is 1 or 2 (mod 4),
  // the cosine polynomial's where it is 2 or 3; and its parity, which chooses the
  // polynomial.
  const __m256d x2 = _mm256_mul_pd(r, r);
  __m256d sine, cosine;
  if (kSpan == Span::direct) {
    sine = sin_poly_avx2(r, x2);
    cosine = cos_poly_avx2(x2);
  } else {
    const __m256d arg = _mm256_xor_pd(
        r, _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_xor_si256(count, _mm256_srli_epi64(count, 1)), 63)));
    const __m256d cos_sign = _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_srli_epi64(count, 1), 63));
    const __m256d odd = _mm256_castsi256_pd(_mm256_slli_epi64(count, 63));
    const __m256d sin_poly = sin_poly_avx2(arg, x2);
    const __m256d cos_poly = _mm256_xor_pd(cos_poly_avx2(x2), cos_sign);
    sine = _mm256_blendv_pd(sin_poly, cos_poly, odd);
    cosine = _mm256_blendv_pd(cos_poly, sin_poly, odd);
  }
  // From 120 on, lanes with |r| below 2^-19 (r r below 2^-38) are in doubt.
  __m256i doubtful = _mm256_setzero_si256();
  if (kSpan == Span::large)
    doubtful = _mm256_castpd_si256(_mm256_cmp_pd(x2, _mm256_set1_pd(0x1p-38), _CMP_LT_OQ));
  if (kSpan == Span::mixed)
    doubtful = _mm256_castpd_si256(_mm256_and_pd(_mm256_cmp_pd(x2, _mm256_set1_pd(0x1p-38), _CMP_LT_OQ), large));
  _mm_storeu_ps(s, _mm256_cvtpd_ps(sine));
  // Near a midpoint, as in the form above: the offset of the 29 bits below the float's
  // last place negative. With cosines, both results' low halves in one register.
  if (kCos) {
    _mm_storeu_ps(c, _mm256_cvtpd_ps(cosine));
    const __m256i low = _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castpd_ps(sine), _mm256_castpd_ps(cosine), _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256i part = _mm256_and_si256(
        _mm256_add_epi32(low, _mm256_set1_epi32(static_cast<int>(kGuard) - 0x10000000)), _mm256_set1_epi32(0x1fffffff));
    const __m256i near = _mm256_sub_epi32(part, _mm256_set1_epi32(static_cast<int>(2 * kGuard)));
    if (kSpan == Span::direct || kSpan == Span::medium) return near;
    // Any lane in doubt sets a sign bit; for the lanes themselves, in the same layout.
    if (!kEachLane) return _mm256_or_si256(near, doubtful);
    const __m256 doubt = _mm256_castsi256_ps(doubtful);
    return _mm256_or_si256(near, _mm256_castps_si256(_mm256_shuffle_ps(doubt, doubt, _MM_SHUFFLE(2, 0, 2, 0))));
  }
  const __m256i part = _mm256_and_si256(
      _mm256_add_epi64(_mm256_castpd_si256(sine), _mm256_set1_epi64x(static_cast<long long>(kGuard) - 0x10000000)),
      _mm256_set1_epi64x(0x1fffffff));
  return _mm256_or_si256(doubtful, _mm256_sub_epi64(part, _mm256_set1_epi64x(static_cast<long long>(2 * kGuard))));
}

// The form above for AVX2, for the blocks this form does not take.
template <bool kCos>
__attribute__((target("avx2"), noinline)) void block_generic_avx2(const float* x, float* s, float* c) {
  block<kCos>(x, s, c);
}

// A block with a lane near a midpoint or in doubt (rare): worked again, its lanes' bits
// looked at, those lanes given the library's values.
template <bool kCos, Span kSpan>
__attribute__((target("avx2"), noinline)) void block_lanes_avx2(const float* x, float* s, float* c) {
  for (int g = 0; g < kLanes; g += 4) {
    const __m256i doubt = group_avx2<kCos, kSpan, true>(_mm_loadu_ps(x + g), s + g, kCos ? c + g : c);
    int lanes = 0;
    if (kCos) {
      // The sign bits of the sines' and cosines' halves: lanes 0, 1, 0, 1, 2, 3, 2, 3.
      const int m = _mm256_movemask_ps(_mm256_castsi256_ps(doubt));
      const int either = m | m >> 2;
      lanes = (either & 3) | (either >> 2 & 12);
    } else {
      lanes = _mm256_movemask_pd(_mm256_castsi256_pd(doubt));
    }
    for (int i = 0; i < 4; ++i) {
      if (lanes >> i & 1) {
        s[g + i] = std::sin(x[g + i]);
        if (kCos) c[g + i] = std::cos(x[g + i]);
      }
    }
  }
}

template <bool kCos, Span kSpan>
__attribute__((target("avx2"), noinline)) void block_span_avx2(const float* x, float* s, float* c) {
  const __m256 x0 = _mm256_loadu_ps(x), x1 = _mm256_loadu_ps(x + 8);
  __m256i doubt = group_avx2<kCos, kSpan>(_mm256_castps256_ps128(x0), s, c);
  doubt = _mm256_or_si256(doubt, group_avx2<kCos, kSpan>(_mm256_extractf128_ps(x0, 1), s + 4, kCos ? c + 4 : c));
  doubt = _mm256_or_si256(doubt, group_avx2<kCos, kSpan>(_mm256_castps256_ps128(x1), s + 8, kCos ? c + 8 : c));
  doubt = _mm256_or_si256(doubt, group_avx2<kCos, kSpan>(_mm256_extractf128_ps(x1, 1), s + 12, kCos ? c + 12 : c));
  const __m256i sign = kCos ? _mm256_set1_epi32(static_cast<int>(0x80000000))
                            : _mm256_set1_epi64x(static_cast<long long>(0x8000000000000000));
  if (_mm256_testz_si256(doubt, sign)) return;
  // From the angles kept in registers: s or c may be x itself.
  float angle[kLanes];
  _mm256_storeu_ps(angle, x0);
  _mm256_storeu_ps(angle + 8, x1);
  block_lanes_avx2<kCos, kSpan>(angle, s, c);
}

// Whether some lane of a holds more than the same lane of b (all below 2^31: signed
// compares serve).
__attribute__((target("avx2"), always_inline)) inline bool any_greater_avx2(__m256i a, __m256i b) {
  const __m256i greater = _mm256_cmpgt_epi32(a, b);
  return !_mm256_testz_si256(greater, greater);
}

__attribute__((target("avx2"), always_inline)) inline __m256i bits_avx2(std::uint32_t bits) {
  return _mm256_set1_epi32(static_cast<int>(bits));
}

template <bool kCos>
__attribute__((target("avx2"))) inline void block_avx2(const float* x, float* s, float* c) {
  const __m256i magnitude = _mm256_set1_epi32(0x7fffffff);
  const __m256i m0 = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x)), magnitude);
  const __m256i m1 = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + 8)), magnitude);
  // The block's smallest and largest magnitudes, in 8 lanes each.
  const __m256i least = _mm256_min_epi32(m0, m1), most = _mm256_max_epi32(m0, m1);
  if (any_greater_avx2(bits_avx2(kTinyBits), least) || any_greater_avx2(most, bits_avx2(kMediumBits - 1)))
    return block_generic_avx2<kCos>(x, s, c);
  if (!any_greater_avx2(most, bits_avx2(kLargeBits - 1))) {
    if (!any_greater_avx2(most, bits_avx2(kDirectBits - 1))) return block_span_avx2<kCos, Span::direct>(x, s, c);
    return block_span_avx2<kCos, Span::medium>(x, s, c);
  }
  if (!any_greater_avx2(bits_avx2(kLargeBits), least)) return block_span_avx2<kCos, Span::large>(x, s, c);
  block_span_avx2<kCos, Span::mixed>(x, s, c);
}

template <bool kCos>
__attribute__((target("avx2"))) void many_avx2(const float* x, float* s, float* c, int n) {
  if (n <= 0) return;
  int i = 0;
  for (; i + kLanes <= n; i += kLanes) block_avx2<kCos>(x + i, s + i, kCos ? c + i : c);
  if (i == n) return;
  // The last part block: where the results do not overwrite angles, as the last 16 lanes
  // again (the same results for the lanes already done), else through a padded copy.
  auto apart = [n](const float* a, const float* b) {
    const auto from = reinterpret_cast<std::uintptr_t>(a), to = reinterpret_cast<std::uintptr_t>(b);
    const std::uintptr_t size = sizeof(float) * static_cast<std::size_t>(n);
    return from + size <= to || to + size <= from;
  };
  if (i > 0 && apart(x, s) && (!kCos || apart(x, c))) {
    const int last = n - kLanes;
    block_avx2<kCos>(x + last, s + last, kCos ? c + last : c);
    return;
  }
  const std::size_t rest = sizeof(float) * static_cast<std::size_t>(n - i);
  float in[kLanes], so[kLanes], co[kLanes];
  for (float& v : in) v = 1.0f;
  std::memcpy(in, x + i, rest);
  block_avx2<kCos>(in, so, co);
  std::memcpy(s + i, so, rest);
  if (kCos) std::memcpy(c + i, co, rest);
}
#endif

template <bool kCos>
void many_reference(const float* x, float* s, float* c, int n) {
  for (int i = 0; i < n; ++i) {
    s[i] = std::sin(x[i]);
    if (kCos) c[i] = std::cos(x[i]);
  }
}

template <bool kCos>
void run(TrigPath path, const float* x, float* s, float* c, int n) {
  switch (path) {
#if ZT_X86_64
    case TrigPath::avx2: many_avx2<kCos>(x, s, c, n); return;
#endif
    case TrigPath::portable: many_portable<kCos>(x, s, c, n); return;
    default: many_reference<kCos>(x, s, c, n); return;
  }
}

// The sample a kernel path must reproduce before it is used: angles over every range of
// the method, its boundaries, and the floats nearest multiples of pi/2 (where a library
// that does not fuse its reduction gives other bits); and the path's results for them.
// 64 KB, so made on the heap for the one check of each path.
struct LibrarySample {
  static constexpr int kSize = 4096;
  int count = 0;
  float angle[kSize];
  float sine[kSize], cosine[kSize], sine_alone[kSize];
};

void fill_sample(LibrarySample& sample) {
  auto add = [&sample](float v) {
    if (sample.count + 2 <= LibrarySample::kSize) {
      sample.angle[sample.count++] = v;
      sample.angle[sample.count++] = -v;
    }
  };
  auto with_neighbours = [&](float v) {
    add(v);
    add(std::nextafter(v, 0.0f));
    add(std::nextafter(v, 1e9f));
  };
  for (float edge : {0x1p-12f, 0.75f, 0x1.921FB6p-1f, 120.0f, 4096.0f, 0x1p17f}) with_neighbours(edge);
  for (int k = 1; k <= 400; ++k) with_neighbours(static_cast<float>(k * kHalfPi));
  for (int k = 83300; k <= 83443; k += 13) with_neighbours(static_cast<float>(k * kHalfPi));
  // Between 120 and 2^17, the floats nearest a multiple of pi/2 and an odd multiple of pi/4.
  for (float v : {0x1.f9cbe2p+7f, 0x1.9a48dep+15f, 0x1.17cc5p+11f, 0x1.f9cbe2p+6f, 0x1.9a48dep+14f}) with_neighbours(v);
  std::uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) * 0x1p-24f;
  };
  const float tops[] = {0.75f, 4.0f, 120.0f, 600.0f, 4096.0f, 0x1p17f, 1e6f, 1e30f};
  int j = 0;
  while (sample.count < LibrarySample::kSize) add(tops[j++ % 8] * next());
}

bool agrees_with_library(TrigPath path, LibrarySample& sample) {
  fill_sample(sample);
  const int n = LibrarySample::kSize;
  run<true>(path, sample.angle, sample.sine, sample.cosine, n);
  run<false>(path, sample.angle, sample.sine_alone, nullptr, n);
  for (int i = 0; i < n; ++i) {
    const float v = sample.angle[i];
    if (std::bit_cast<std::uint32_t>(sample.sine[i]) != std::bit_cast<std::uint32_t>(std::sin(v)) ||
        std::bit_cast<std::uint32_t>(sample.sine_alone[i]) != std::bit_cast<std::uint32_t>(std::sin(v)) ||
        std::bit_cast<std::uint32_t>(sample.cosine[i]) != std::bit_cast<std::uint32_t>(std::cos(v)))
      return false;
  }
  return true;
}

enum class Check { untried, agrees, differs };

// What the module keeps between calls: the path chosen and each kernel path's check.
struct FloatTrigState {
  TrigPath chosen = TrigPath::automatic;  // set_float_trig_path's choice
  Check portable = Check::untried;
  Check avx2 = Check::untried;
};
FloatTrigState module_state;

bool checked(Check& state, TrigPath path) {
  if (state == Check::untried) {
    const auto sample = std::make_unique<LibrarySample>();
    state = agrees_with_library(path, *sample) ? Check::agrees : Check::differs;
  }
  return state == Check::agrees;
}

// automatic: the kernel on the processor path where it agrees with the library, else the
// portable kernel where that agrees, else the library.
TrigPath active_path() {
  if (module_state.chosen != TrigPath::automatic) return module_state.chosen;
  if (processor_path() == ProcessorPath::avx2 && float_trig_path_available(TrigPath::avx2)) return TrigPath::avx2;
  if (float_trig_path_available(TrigPath::portable)) return TrigPath::portable;
  return TrigPath::reference;
}

}  // namespace

bool float_trig_path_available(TrigPath path) {
  switch (path) {
    case TrigPath::automatic:
    case TrigPath::reference:
      return true;
    case TrigPath::portable:
      return checked(module_state.portable, TrigPath::portable);
    case TrigPath::avx2:
      return processor_path_available(ProcessorPath::avx2) && checked(module_state.avx2, TrigPath::avx2);
  }
  return false;
}

bool set_float_trig_path(TrigPath path) {
  if (!float_trig_path_available(path)) return false;
  module_state.chosen = path;
  return true;
}

TrigPath float_trig_path() { return active_path(); }

void sinf_many(const float* x, float* s, int n) { run<false>(active_path(), x, s, nullptr, n); }
void sincosf_many(const float* x, float* s, float* c, int n) { run<true>(active_path(), x, s, c, n); }

}  // namespace zt
