// The suite's own random numbers: xoshiro256** seeded by splitmix64, uniform and normal
// draws and a natural logarithm made of +, -, *, / alone, so that one seed gives the same
// bits on every compiler, C library and processor.
#pragma once
#include <array>
#include <cstdint>

namespace za {

// splitmix64: adds 0x9E3779B97F4A7C15 to the state and returns the state mixed.
std::uint64_t splitmix64(std::uint64_t& state);

struct Xoshiro256 {
  std::array<std::uint64_t, 4> s{};  // never all 0 when seeded by splitmix64
};

// The generator of state s0..s3 = the next four outputs of splitmix64 at `state`.
Xoshiro256 seeded_generator(std::uint64_t& state);
std::uint64_t next(Xoshiro256& g);  // xoshiro256** 1.0
// (x >> 11) * 2^-53: [0, 1) in steps of 2^-53.
double uniform(Xoshiro256& g);
// The Marsaglia polar method's first value (the pair's second is not kept): u, v = 2x - 1
// from two uniform draws until 0 < s = u^2 + v^2 < 1, then u * sqrt(-2 ln s / s) with
// natural_log below.
double normal(Xoshiro256& g);

// ln x for finite x > 0 (subnormals included) from +, -, *, / alone: x = m 2^e with m in
// [sqrt(1/2), sqrt 2), ln m = 2 atanh((m - 1)/(m + 1)) by its series to 13 terms, plus
// e ln 2 in two parts. Within 2 units in the last place. NaN for x <= 0 or not finite.
double natural_log(double x);

}  // namespace za
