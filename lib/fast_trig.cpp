// Sines and cosines of blocks of angles: reduction by pi/2 in three parts (Cody and Waite)
// with the rounding error of the reduction carried along, then the classic minimax
// polynomials on [-pi/4, pi/4]. Every lane takes the same branch-free steps, so g++ and
// clang turn each block loop into vector code (SSE2 or NEON, or AVX2 in the x86-64 copy)
// without intrinsics. No step may be fused into a multiply-add (the build forbids
// contraction), so every path gives the same bits on every host.
#include "lib/fast_trig.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zt {

namespace {

constexpr int kLanes = 16;  // angles of one block

// Below this magnitude n = round(x * 2/pi) has at most 20 bits, so n times the 33-bit
// first and second parts of pi/2 are exact products and the reduction keeps its accuracy.
constexpr double kReducible = 1.0E6;

constexpr double kRoundingShift = 0x1.8p52;  // adding it rounds to an integer, in the low bits
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
constexpr double kPiOver2Part1 = 1.57079632673412561417e+00;  // first 33 bits of pi/2
constexpr double kPiOver2Part2 = 6.07710050630396597660e-11;  // next 33 bits
constexpr double kPiOver2Part3 = 2.02226624879595063154e-21;  // the rest, to 53 bits

// sin r = r + r^3 (S1 + r^2 S2 + ... + r^10 S6) on |r| <= pi/4.
constexpr double kS1 = -1.66666666666666324348e-01;
constexpr double kS2 = 8.33333333332248946124e-03;
constexpr double kS3 = -1.98412698298579493134e-04;
constexpr double kS4 = 2.75573137070700676789e-06;
constexpr double kS5 = -2.50507602534068634195e-08;
constexpr double kS6 = 1.58969099521155010221e-10;
// cos r = 1 - r^2/2 + r^4 (C1 + r^2 C2 + ... + r^10 C6) on |r| <= pi/4.
constexpr double kC1 = 4.16666666666666019037e-02;
constexpr double kC2 = -1.38888888888741095749e-03;
constexpr double kC3 = 2.48015872894767294178e-05;
constexpr double kC4 = -2.75573143513906633035e-07;
constexpr double kC5 = 2.08757232129817482790e-09;
constexpr double kC6 = -1.13596475577881948265e-11;

// `when_odd` where bit 0 of q is set, else `when_even`, with the sign flipped where bit
// bit 1 of q + `offset` is set: masks rather than branches, so that it vectorises.
double choose(std::uint64_t q, double when_odd, double when_even, std::uint64_t offset) {
  const std::uint64_t odd = std::uint64_t{0} - (q & 1);
  const std::uint64_t bits = (std::bit_cast<std::uint64_t>(when_odd) & odd) |
                             (std::bit_cast<std::uint64_t>(when_even) & ~odd);
  return std::bit_cast<double>(bits ^ (((q + offset) >> 1) << 63));
}

// Sine and cosine of one block. `kSin` and `kCos` say which are wanted; both come from the
// same reduced angle r = hi + lo and quadrant q, with x = q pi/2 + r:
//   q:       0       1       2       3
//   sin x   sin r   cos r  -sin r  -cos r
//   cos x   cos r  -sin r  -cos r   sin r
// Each step is its own loop over the block: a step's lanes are independent, so the
// processor overlaps them instead of waiting on one long chain of dependent operations.
template <bool kSin, bool kCos>
inline __attribute__((always_inline)) void block(const double* x, double* s, double* c) {
  double in[kLanes], hi[kLanes], lo[kLanes], sine[kLanes], cosine[kLanes];
  std::uint64_t q[kLanes];
  std::memcpy(in, x, sizeof in);
  for (int i = 0; i < kLanes; ++i) {
    const double shifted = in[i] * kTwoOverPi + kRoundingShift;
    q[i] = std::bit_cast<std::uint64_t>(shifted);
    const double n = shifted - kRoundingShift;
    // x - n P1 and n P2 are exact; the error of their difference is kept (two-sum), and
    // joins n P3 in the tail.
    const double t = in[i] - n * kPiOver2Part1;
    const double w = n * kPiOver2Part2;
    const double r = t - w;
    const double back = r - t;
    const double error = (t - (r - back)) + (-w - back);
    const double tail = error - n * kPiOver2Part3;
    hi[i] = r + tail;
    lo[i] = (r - hi[i]) + tail;
  }
  for (int i = 0; i < kLanes; ++i) {
    // sin(hi + lo) = hi + hi^3 S(z) + lo cos hi, the last term to first order.
    const double z = hi[i] * hi[i];
    const double v = z * hi[i];
    const double ps = kS2 + z * (kS3 + z * (kS4 + z * (kS5 + z * kS6)));
    sine[i] = hi[i] - (((z * (0.5 * lo[i] - v * ps)) - lo[i]) - v * kS1);
  }
  for (int i = 0; i < kLanes; ++i) {
    // cos(hi + lo) = 1 - z/2 + z^2 C(z) - hi lo, with 1 - z/2 split so no bit is lost.
    const double z = hi[i] * hi[i];
    const double zz = z * z;
    const double pc = z * (kC1 + z * (kC2 + z * kC3)) + zz * zz * (kC4 + z * (kC5 + z * kC6));
    const double hz = 0.5 * z;
    const double one_less = 1.0 - hz;
    cosine[i] = one_less + (((1.0 - one_less) - hz) + (z * pc - hi[i] * lo[i]));
  }
  if (kSin)
    for (int i = 0; i < kLanes; ++i) s[i] = choose(q[i], cosine[i], sine[i], 0);
  if (kCos)
    for (int i = 0; i < kLanes; ++i) c[i] = choose(q[i], sine[i], cosine[i], 1);
  // Angles the reduction does not cover, and NaN, take the library's values; so do zeros,
  // whose sign the reduction would lose.
  bool outside = false;
  for (int i = 0; i < kLanes; ++i) outside |= !(std::fabs(in[i]) < kReducible && in[i] != 0.0);
  if (!outside) return;
  for (int i = 0; i < kLanes; ++i) {
    if (!(std::fabs(in[i]) < kReducible && in[i] != 0.0)) {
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

}  // namespace zt
