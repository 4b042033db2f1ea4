// The suite's random numbers and logarithm: every operation IEEE 754 rounds correctly
// (+, -, *, /, sqrt), none taken from the C library.
#include "analysis/random.h"

#include <bit>
#include <cmath>
#include <limits>

namespace za {

namespace {

constexpr std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

constexpr double kLn2High = 6.93147180369123816490e-01;  // ln 2 to 32 bits: e * it is exact
constexpr double kLn2Low = 1.90821492927058770002e-10;   // the rest of ln 2
constexpr double kSqrtHalf = 0.70710678118654752440;

}  // namespace

std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

Xoshiro256 seeded_generator(std::uint64_t& state) {
  Xoshiro256 g;
  for (std::uint64_t& word : g.s) word = splitmix64(state);
  return g;
}

std::uint64_t next(Xoshiro256& g) {
  std::array<std::uint64_t, 4>& s = g.s;
  const std::uint64_t result = rotl(s[1] * 5, 7) * 9;
  const std::uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = rotl(s[3], 45);
  return result;
}

double uniform(Xoshiro256& g) { return static_cast<double>(next(g) >> 11) * 0x1p-53; }

double normal(Xoshiro256& g) {
  for (;;) {
    const double u = 2.0 * uniform(g) - 1.0;
    const double v = 2.0 * uniform(g) - 1.0;
    const double s = u * u + v * v;
    if (s > 0.0 && s < 1.0) return u * std::sqrt(-2.0 * natural_log(s) / s);
  }
}

double natural_log(double x) {
  if (!(x > 0.0) || x == std::numeric_limits<double>::infinity()) return std::numeric_limits<double>::quiet_NaN();
  int e = 0;
  if (x < 0x1p-1022) {  // subnormal: scaled into the normal range first
    x *= 0x1p54;
    e = -54;
  }
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  e += static_cast<int>((bits >> 52) & 0x7FF) - 1023;
  double m = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFu) | 0x3FF0000000000000u);  // [1, 2)
  if (m > 2.0 * kSqrtHalf) {
    m *= 0.5;
    ++e;
  }
  // |z| <= 0.1716, z^2 <= 0.0295: 13 terms leave less than 1e-19 of the sum.
  const double z = (m - 1.0) / (m + 1.0);
  const double z2 = z * z;
  double sum = 0.0;
  for (int k = 12; k >= 1; --k) sum = z2 * (1.0 / (2 * k + 1) + sum);
  const double ed = static_cast<double>(e);
  return ed * kLn2High + (2.0 * z + (2.0 * z * sum + ed * kLn2Low));
}

}  // namespace za
