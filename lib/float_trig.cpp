// Single-precision sines and cosines, evaluated as the C library evaluates sinf, cosf and
// sincosf (glibc 2.28 and later): in double precision, the angle reduced by pi/2 (up to
// 120 by one multiple, beyond by a fixed-point product with a 192-bit table of 4/pi),
// then a short sine or cosine polynomial, rounded once to float. The library may fuse
// some of its steps into multiply-adds (its x86-64 build does on processors with FMA, its
// aarch64 build may), which moves the double result before the rounding by a few units
// in its last place; so the reduction here is computed to equal the fused one, and every
// lane whose double result lies within 2^-40 of a float rounding midpoint takes the
// library's own value (about one lane in 30000). Each step is a loop over a block of lanes
// with masks instead of branches, so the compilers vectorise it.
#include "lib/float_trig.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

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

#if defined(__x86_64__)
#define ZT_FLOAT_TRIG_X86_64 1
template <bool kCos>
__attribute__((target("avx2"))) void many_avx2(const float* x, float* s, float* c, int n) {
  many<kCos>(x, s, c, n);
}
#else
#define ZT_FLOAT_TRIG_X86_64 0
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
#if ZT_FLOAT_TRIG_X86_64
    case TrigPath::avx2: many_avx2<kCos>(x, s, c, n); return;
#endif
    case TrigPath::portable: many_portable<kCos>(x, s, c, n); return;
    default: many_reference<kCos>(x, s, c, n); return;
  }
}

// The sample a kernel path must reproduce before it is used: angles over every range of
// the method, its boundaries, and the floats nearest multiples of pi/2 (where a library
// that does not fuse its reduction gives other bits).
bool agrees_with_library(TrigPath path) {
  constexpr int kSample = 4096;
  static float angle[kSample];
  static float sine[kSample], cosine[kSample], sine_alone[kSample];
  int count = 0;
  auto add = [&](float v) {
    if (count + 2 <= kSample) {
      angle[count++] = v;
      angle[count++] = -v;
    }
  };
  for (float edge : {0x1p-12f, 0.75f, 0x1.921FB6p-1f, 120.0f, 4096.0f}) {
    add(edge);
    add(std::nextafter(edge, 0.0f));
    add(std::nextafter(edge, 1e9f));
  }
  for (int k = 1; k <= 400; ++k) {
    const float near = static_cast<float>(k * kHalfPi);
    add(near);
    add(std::nextafter(near, 0.0f));
    add(std::nextafter(near, 1e9f));
  }
  std::uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) * 0x1p-24f;
  };
  const float tops[] = {0.75f, 4.0f, 120.0f, 600.0f, 4096.0f, 1e6f, 1e30f};
  int j = 0;
  while (count < kSample) add(tops[j++ % 7] * next());
  run<true>(path, angle, sine, cosine, kSample);
  run<false>(path, angle, sine_alone, nullptr, kSample);
  for (int i = 0; i < kSample; ++i) {
    const float v = angle[i];
    if (std::bit_cast<std::uint32_t>(sine[i]) != std::bit_cast<std::uint32_t>(std::sin(v)) ||
        std::bit_cast<std::uint32_t>(sine_alone[i]) != std::bit_cast<std::uint32_t>(std::sin(v)) ||
        std::bit_cast<std::uint32_t>(cosine[i]) != std::bit_cast<std::uint32_t>(std::cos(v)))
      return false;
  }
  return true;
}

enum class Check { untried, agrees, differs };
Check portable_check = Check::untried;
#if ZT_FLOAT_TRIG_X86_64
Check avx2_check = Check::untried;
#endif

bool checked(Check& state, TrigPath path) {
  if (state == Check::untried) state = agrees_with_library(path) ? Check::agrees : Check::differs;
  return state == Check::agrees;
}

TrigPath chosen_path = TrigPath::automatic;

TrigPath active_path() {
  if (chosen_path == TrigPath::automatic) {
    chosen_path = TrigPath::reference;
    if (float_trig_path_available(TrigPath::avx2))
      chosen_path = TrigPath::avx2;
    else if (float_trig_path_available(TrigPath::portable))
      chosen_path = TrigPath::portable;
  }
  return chosen_path;
}

}  // namespace

bool float_trig_path_available(TrigPath path) {
  switch (path) {
    case TrigPath::automatic:
    case TrigPath::reference:
      return true;
    case TrigPath::portable:
      return checked(portable_check, TrigPath::portable);
    case TrigPath::avx2:
#if ZT_FLOAT_TRIG_X86_64
      return __builtin_cpu_supports("avx2") && checked(avx2_check, TrigPath::avx2);
#else
      return false;
#endif
  }
  return false;
}

bool set_float_trig_path(TrigPath path) {
  if (!float_trig_path_available(path)) return false;
  chosen_path = path;
  return true;
}

TrigPath float_trig_path() { return active_path(); }

void sinf_many(const float* x, float* s, int n) { run<false>(active_path(), x, s, nullptr, n); }
void sincosf_many(const float* x, float* s, float* c, int n) { run<true>(active_path(), x, s, c, n); }

}  // namespace zt
