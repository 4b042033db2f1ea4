// The batch single-precision sines and cosines against the C library's sinf and cosf, bit
// for bit, on every kernel path: random floats in every range of the method, its range
// boundaries, the floats nearest multiples of pi/2 and their neighbours, and the special
// values.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "lib/float_trig.h"

namespace {

struct PathChoice {
  explicit PathChoice(zt::TrigPath path) : before(zt::float_trig_path()) { ok = zt::set_float_trig_path(path); }
  ~PathChoice() { zt::set_float_trig_path(before); }
  zt::TrigPath before;
  bool ok = false;
};

std::vector<float> sample_angles() {
  std::vector<float> x;
  auto with_neighbours = [&x](float v, int steps) {
    float below = v, above = v;
    x.push_back(v);
    for (int i = 0; i < steps; ++i) {
      below = std::nextafter(below, 0.0f);
      above = std::nextafter(above, std::numeric_limits<float>::infinity());
      x.push_back(below);
      x.push_back(above);
    }
  };
  // The method's boundaries: sin x = x below 2^-12, the direct polynomial below 0.75
  // (and pi/4), one multiple of pi/2 below 120, the table beyond.
  // (2^17: the AVX2 path's own reduction from 120 up to it.)
  for (float edge : {0x1p-12f, 0.75f, 0x1.921FB6p-1f, 120.0f, 4096.0f, 0x1p17f, 0x1p24f})
    with_neighbours(edge, 3);
  // Near multiples of pi/2 the reduced angle is tiny and every bit of the reduction shows.
  for (int k = 1; k <= 2700; ++k) with_neighbours(static_cast<float>(k * 1.57079632679489661923), 2);
  for (int k = 2701; k <= 83443; k += 37) with_neighbours(static_cast<float>(k * 1.57079632679489661923), 2);
  for (int k = 1; k <= 64; ++k) with_neighbours(static_cast<float>(std::ldexp(1.57079632679489661923, k)), 1);
  // The floats from 120 to 2^17 nearest a multiple of pi/2 (reduced angles of 2^-27.8 to
  // 2^-22.8, which the AVX2 path hands to the library) and nearest an odd multiple of pi/4
  // (where two reductions may count different quadrants).
  for (float v : {0x1.f9cbe2p+7f, 0x1.f9cbe2p+8f, 0x1.9a48dep+15f, 0x1.f9cbe2p+9f, 0x1.9a48dep+16f, 0x1.f9cbe2p+10f,
                  0x1.17cc5p+11f, 0x1.f9cbe2p+11f, 0x1.ae65fp+7f, 0x1.bd4268p+15f, 0x1.2298eap+8f, 0x1.8e3266p+9f,
                  0x1.17cc5p+12f, 0x1.c3ff24p+10f, 0x1.774f54p+15f, 0x1.f9cbe2p+12f, 0x1.f9cbe2p+6f, 0x1.9a48dep+14f,
                  0x1.17cc5p+10f, 0x1.bd4268p+14f, 0x1.2298eap+7f, 0x1.8e3266p+8f, 0x1.c3ff24p+9f, 0x1.774f54p+14f})
    with_neighbours(v, 1);
  std::mt19937 random(17);
  const struct {
    float low, high;
  } ranges[] = {{0.0f, 0x1p-12f}, {0x1p-12f, 0.75f}, {0.75f, 0.8f},   {0.8f, 120.0f},
                {120.0f, 4096.0f}, {4096.0f, 0x1p17f}, {0x1p17f, 1e6f}, {1e6f, 1e20f},
                {1e20f, std::numeric_limits<float>::max()}};
  for (const auto& r : ranges) {
    std::uniform_real_distribution<float> spread(r.low, r.high);
    for (int i = 0; i < 3000; ++i) x.push_back(spread(random));
  }
  // Every exponent, from the subnormals up.
  std::uniform_int_distribution<std::uint32_t> bits(0, 0x7f7fffff);
  for (int i = 0; i < 20000; ++i) x.push_back(std::bit_cast<float>(bits(random)));
  x.push_back(0.0f);
  x.push_back(std::numeric_limits<float>::denorm_min());
  x.push_back(std::numeric_limits<float>::infinity());
  x.push_back(std::numeric_limits<float>::quiet_NaN());
  const std::size_t positive = x.size();
  for (std::size_t i = 0; i < positive; ++i) x.push_back(-x[i]);
  x.push_back(1.0f);  // an odd count, so that the part block is used too
  return x;
}

std::uint32_t bits_of(float v) { return std::isnan(v) ? 0x7fc00000u : std::bit_cast<std::uint32_t>(v); }

TEST(FloatTrig, KernelPathsGiveTheLibrarysBits) {
  const std::vector<float> x = sample_angles();
  const int n = static_cast<int>(x.size());
  int paths = 0;
  for (zt::TrigPath path : {zt::TrigPath::portable, zt::TrigPath::avx2}) {
    PathChoice choice(path);
    if (!choice.ok) continue;
    ++paths;
    std::vector<float> sine(x.size()), cosine(x.size()), sine_alone(x.size());
    zt::sincosf_many(x.data(), sine.data(), cosine.data(), n);
    zt::sinf_many(x.data(), sine_alone.data(), n);
    for (std::size_t i = 0; i < x.size(); ++i) {
      ASSERT_EQ(bits_of(sine[i]), bits_of(std::sin(x[i]))) << std::hexfloat << x[i];
      ASSERT_EQ(bits_of(cosine[i]), bits_of(std::cos(x[i]))) << std::hexfloat << x[i];
      ASSERT_EQ(bits_of(sine_alone[i]), bits_of(std::sin(x[i]))) << std::hexfloat << x[i];
    }
  }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 28) && (defined(__x86_64__) || defined(__aarch64__))
  // This library computes by the kernel's method: each kernel path the processor has must
  // have passed its check on first use, or a fault in it would only show as a slower
  // program.
  EXPECT_TRUE(zt::float_trig_path_available(zt::TrigPath::portable));
#if defined(__x86_64__)
  EXPECT_EQ(zt::float_trig_path_available(zt::TrigPath::avx2), __builtin_cpu_supports("avx2") != 0);
#endif
  EXPECT_GE(paths, 1);
  EXPECT_NE(zt::float_trig_path(), zt::TrigPath::reference);
#endif
}

// The results may overwrite the angles (whole blocks, the part block and the lanes that
// take the library's values).
TEST(FloatTrig, ResultsMayOverwriteTheirAngles) {
  const std::vector<float> x = sample_angles();
  const int n = static_cast<int>(x.size());
  for (zt::TrigPath path : {zt::TrigPath::portable, zt::TrigPath::avx2}) {
    PathChoice choice(path);
    if (!choice.ok) continue;
    std::vector<float> sine = x, cosine(x.size()), cosine_in_place = x, sine_alone = x;
    zt::sincosf_many(sine.data(), sine.data(), cosine.data(), n);
    zt::sincosf_many(cosine_in_place.data(), sine_alone.data(), cosine_in_place.data(), n);
    for (std::size_t i = 0; i < x.size(); ++i) {
      ASSERT_EQ(bits_of(sine[i]), bits_of(std::sin(x[i]))) << std::hexfloat << x[i];
      ASSERT_EQ(bits_of(cosine[i]), bits_of(std::cos(x[i]))) << std::hexfloat << x[i];
      ASSERT_EQ(bits_of(cosine_in_place[i]), bits_of(std::cos(x[i]))) << std::hexfloat << x[i];
    }
    sine_alone = x;
    zt::sinf_many(sine_alone.data(), sine_alone.data(), n);
    for (std::size_t i = 0; i < x.size(); ++i)
      ASSERT_EQ(bits_of(sine_alone[i]), bits_of(std::sin(x[i]))) << std::hexfloat << x[i];
  }
}

}  // namespace
