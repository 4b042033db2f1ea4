// The batch sines and cosines against the C library: within 2^-52 absolute on every path
// (the sums of harmonics need absolute, not relative, accuracy; the kernel is within about
// 1.1E-16 of the true values and the library within half a unit), the same bits on every
// kernel path, and the library's own values outside the range of the reduction.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "lib/fast_trig.h"

namespace {

constexpr double kBound = 0x1p-52;

// Distance in representable doubles; 0 for two NaN.
std::int64_t ulps_apart(double a, double b) {
  if (std::isnan(a) && std::isnan(b)) return 0;
  auto ordered = [](double v) {
    const std::int64_t i = std::bit_cast<std::int64_t>(v);
    return i < 0 ? std::numeric_limits<std::int64_t>::min() - i : i;
  };
  const std::int64_t d = ordered(a) - ordered(b);
  return d < 0 ? -d : d;
}

struct PathChoice {
  explicit PathChoice(zt::TrigPath path) : before(zt::trig_path()) { ok = zt::set_trig_path(path); }
  ~PathChoice() { zt::set_trig_path(before); }
  zt::TrigPath before;
  bool ok = false;
};

struct Results {
  std::vector<double> sine, cosine, cosine_alone, sine_alone;
};

Results evaluate(zt::TrigPath path, const std::vector<double>& x) {
  PathChoice choice(path);
  EXPECT_TRUE(choice.ok);
  const int n = static_cast<int>(x.size());
  Results r{std::vector<double>(x.size()), std::vector<double>(x.size()), std::vector<double>(x.size()),
            std::vector<double>(x.size())};
  zt::sincos_many(x.data(), r.sine.data(), r.cosine.data(), n);
  zt::cos_many(x.data(), r.cosine_alone.data(), n);
  zt::sin_many(x.data(), r.sine_alone.data(), n);
  return r;
}

// Angles over the ranges the programs use (harmonic phases, coefficients times angular
// frequency times time), odd counts so that the part block is used too.
std::vector<double> angles(double range, int count, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> spread(-range, range);
  std::vector<double> x(static_cast<std::size_t>(count));
  for (double& v : x) v = spread(random);
  return x;
}

TEST(FastTrig, WithinTheAbsoluteBoundOfTheLibraryOnEveryPath) {
  const struct {
    double range;
    int count;
  } cases[] = {{1e-9, 37},      {0.5, 1001},   {3.2, 4099},   {100.0, 4099},
               {1000.0, 20011}, {1.0e4, 4099}, {2.0e5, 4099}, {9.9e5, 4099}};
  for (const auto& c : cases) {
    const std::vector<double> x = angles(c.range, c.count, static_cast<std::uint64_t>(c.count));
    for (zt::TrigPath path : {zt::TrigPath::portable, zt::TrigPath::avx2}) {
      if (!zt::trig_path_available(path)) continue;
      const Results r = evaluate(path, x);
      for (std::size_t i = 0; i < x.size(); ++i) {
        ASSERT_LE(std::fabs(r.sine[i] - std::sin(x[i])), kBound) << x[i];
        ASSERT_LE(std::fabs(r.cosine[i] - std::cos(x[i])), kBound) << x[i];
        ASSERT_EQ(r.cosine_alone[i], r.cosine[i]) << x[i];
        ASSERT_EQ(r.sine_alone[i], r.sine[i]) << x[i];
      }
    }
  }
}

// At and near the table's angles, multiples of pi/64, where the reduced angle changes sign
// and the table entry changes; and small angles, whose sines keep their relative accuracy
// (within one unit of the library's).
TEST(FastTrig, NearTheTableAngles) {
  std::vector<double> x;
  for (int k = -20000; k <= 20000; k += 7)
    for (double d : {-1e-9, -1e-13, 0.0, 1e-13, 1e-9}) x.push_back(k * 0.049087385212340519350978802863742 + d);
  for (double d : {0.0245436926, 0.0245436927, 0.024543692606170259}) {
    x.push_back(d);
    x.push_back(-d);
  }
  const Results r = evaluate(zt::TrigPath::portable, x);
  for (std::size_t i = 0; i < x.size(); ++i) {
    EXPECT_LE(std::fabs(r.sine[i] - std::sin(x[i])), kBound) << x[i];
    EXPECT_LE(std::fabs(r.cosine[i] - std::cos(x[i])), kBound) << x[i];
  }
  const std::vector<double> small = angles(0.0245, 4099, 11);
  const Results s = evaluate(zt::TrigPath::portable, small);
  for (std::size_t i = 0; i < small.size(); ++i) EXPECT_LE(ulps_apart(s.sine[i], std::sin(small[i])), 1) << small[i];
}

TEST(FastTrig, KernelPathsGiveTheSameBits) {
  if (!zt::trig_path_available(zt::TrigPath::avx2)) GTEST_SKIP() << "no AVX2 on this processor";
  const std::vector<double> x = angles(5000.0, 30011, 7);
  const Results portable = evaluate(zt::TrigPath::portable, x);
  const Results avx2 = evaluate(zt::TrigPath::avx2, x);
  for (std::size_t i = 0; i < x.size(); ++i) {
    ASSERT_EQ(std::bit_cast<std::uint64_t>(portable.sine[i]), std::bit_cast<std::uint64_t>(avx2.sine[i])) << x[i];
    ASSERT_EQ(std::bit_cast<std::uint64_t>(portable.cosine[i]), std::bit_cast<std::uint64_t>(avx2.cosine[i])) << x[i];
  }
}

// The entry for angles known to be in range gives sincos_many's bits on every path, up to
// the bound, the smallest nonzero angles and the part block.
TEST(FastTrig, ReducibleAnglesGiveTheSameBits) {
  std::vector<double> x = angles(0.99 * zt::kTrigReducible, 4099, 11);
  const std::vector<double> small = angles(3.0, 1001, 12);
  x.insert(x.end(), small.begin(), small.end());
  for (double v : {std::nextafter(zt::kTrigReducible, 0.0), -std::nextafter(zt::kTrigReducible, 0.0), 5e-324, -1e-300})
    x.push_back(v);
  const int n = static_cast<int>(x.size());
  for (zt::TrigPath path : {zt::TrigPath::reference, zt::TrigPath::portable, zt::TrigPath::avx2}) {
    if (!zt::trig_path_available(path)) continue;
    const Results r = evaluate(path, x);
    std::vector<double> sine(x.size()), cosine(x.size());
    {
      PathChoice choice(path);
      zt::sincos_many_reducible(x.data(), sine.data(), cosine.data(), n);
    }
    for (std::size_t i = 0; i < x.size(); ++i) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(sine[i]), std::bit_cast<std::uint64_t>(r.sine[i])) << x[i];
      ASSERT_EQ(std::bit_cast<std::uint64_t>(cosine[i]), std::bit_cast<std::uint64_t>(r.cosine[i])) << x[i];
    }
  }
}

#if defined(__x86_64__)
// The kernel's written-out form for four angles (the ramp's fused pass) against the
// kernel itself, angle for angle: random angles of every size in range, and the angles
// next to the points where the nearest multiple of pi/64 changes (the reduction's
// halfway cases).
__attribute__((target("avx2"))) void four_at_a_time(const double* x, double* s, double* c) {
  __m256d sine, cosine;
  zt::trig_kernel::sine_cosine4<true, true>(_mm256_loadu_pd(x), sine, cosine);
  _mm256_storeu_pd(s, sine);
  _mm256_storeu_pd(c, cosine);
}

TEST(FastTrig, FourAngleFormGivesTheKernelsBits) {
  if (!zt::trig_path_available(zt::TrigPath::avx2)) GTEST_SKIP() << "no AVX2 on this processor";
  std::vector<double> x = angles(0.99 * zt::kTrigReducible, 4000, 21);
  const std::vector<double> small = angles(3.0, 4000, 22);
  x.insert(x.end(), small.begin(), small.end());
  for (int k = -2000; k <= 2000; k += 7) {
    const double halfway = (k + 0.5) * (3.14159265358979323846 / 64.0);
    double v = std::nextafter(std::nextafter(halfway, -1e300), -1e300);
    for (int i = 0; i < 5; ++i, v = std::nextafter(v, 1e300)) x.push_back(v);
  }
  for (double v : {5e-324, -1e-300, std::nextafter(zt::kTrigReducible, 0.0)}) x.push_back(v);
  while (x.size() % 4 != 0) x.push_back(1.0);
  for (std::size_t i = 0; i < x.size(); i += 4) {
    double s[4], c[4];
    four_at_a_time(&x[i], s, c);
    for (int j = 0; j < 4; ++j) {
      double s1 = 0.0, c1 = 0.0;
      zt::trig_kernel::sine_cosine<true, true>(x[i + j], s1, c1);
      ASSERT_EQ(std::bit_cast<std::uint64_t>(s[j]), std::bit_cast<std::uint64_t>(s1)) << x[i + j];
      ASSERT_EQ(std::bit_cast<std::uint64_t>(c[j]), std::bit_cast<std::uint64_t>(c1)) << x[i + j];
    }
  }
}
#endif

// Outside the reduction's range, and for infinities and NaN, the library's own values;
// signed zeros and exact zero stay as the library gives them.
TEST(FastTrig, LibraryValuesOutsideTheRange) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> x = {1.0e6, -1.0e6, 3.7e6, 1.0e15, -2.5e300, inf, -inf,
                                 std::numeric_limits<double>::quiet_NaN(), 0.0, -0.0, 5e-324};
  for (zt::TrigPath path : {zt::TrigPath::portable, zt::TrigPath::avx2}) {
    if (!zt::trig_path_available(path)) continue;
    const Results r = evaluate(path, x);
    for (std::size_t i = 0; i < x.size(); ++i) {
      EXPECT_EQ(ulps_apart(r.sine[i], std::sin(x[i])), 0) << x[i];
      EXPECT_EQ(ulps_apart(r.cosine[i], std::cos(x[i])), 0) << x[i];
      EXPECT_EQ(std::signbit(r.sine[i]), std::signbit(std::sin(x[i]))) << x[i];
    }
  }
}

TEST(FastTrig, PathChoice) {
  EXPECT_TRUE(zt::trig_path_available(zt::TrigPath::reference));
  EXPECT_TRUE(zt::trig_path_available(zt::TrigPath::portable));
  PathChoice choice(zt::TrigPath::reference);
  EXPECT_EQ(zt::trig_path(), zt::TrigPath::reference);
  const std::vector<double> x = angles(1000.0, 101, 3);
  const Results r = evaluate(zt::TrigPath::reference, x);
  for (std::size_t i = 0; i < x.size(); ++i) EXPECT_EQ(r.cosine[i], std::cos(x[i]));
}

// The sums of harmonics in one pass: the reference path is the plain loop with the C
// library's cosine, bit for bit; the kernel paths agree with each other bit for bit and
// with it within the kernel's bound times the sum of the magnitudes, plus the roundings of
// the additions (each partial sum may round the other way). Every form of angle, point
// counts that leave a part block, a term count of 0, and angles beyond the kernel's range
// (which the library then takes) or small enough for the unchecked loop.
TEST(FastTrig, SumsOfHarmonics) {
  enum Form { plain, shift_first, shift_last, chained };
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (const bool beyond : {false, true}) {
    for (const int points : {1, 15, 16, 37, 64}) {
      for (const int count : {0, 1, 199}) {
        std::vector<double> w(static_cast<std::size_t>(points)), f(static_cast<std::size_t>(count) + 1),
            phase(f.size()), mag(f.size());
        for (double& v : w) v = unit(random) * 6.3e-3;
        double scale = 0.0;
        for (int t = 0; t < count; ++t) {
          f[t] = 1000.0 * (t + 1);
          phase[t] = (unit(random) - 0.5) * 6.3;
          mag[t] = (unit(random) - 0.5) / (t + 1);
          if (t % 7 == 3) mag[t] = 1e-6;  // below the chain's smallest: left out
          scale += std::fabs(mag[t]);
        }
        if (beyond && count > 1) f[1] = 3.0e8;  // 1E6 rad and more
        const double spacing = beyond ? 4.0e5 : 1000.0, first = 250.0;
        for (const Form form : {plain, shift_first, shift_last, chained}) {
          const double shift = form == plain ? 0.0 : -1.75;
          const zt::CosineTerms terms{f.data(), phase.data(), mag.data(), count, 0.25, shift};
          const zt::ChainedTerms chain{phase.data(), mag.data(), count, 0.25, first, spacing, 6.283185307179586, 1e-5};
          auto run = [&](zt::TrigPath path) {
            PathChoice choice(path);
            EXPECT_TRUE(choice.ok);
            std::vector<double> out(w.size());
            if (form == plain) zt::cos_sums(w.data(), points, terms, out.data());
            if (form == shift_first) zt::shifted_cos_sums(w.data(), points, terms, out.data());
            if (form == shift_last) zt::cos_sums_shifted_last(w.data(), points, terms, out.data());
            if (form == chained) zt::chained_cos_sums(w.data(), points, chain, out.data());
            return out;
          };
          const std::vector<double> reference = run(zt::TrigPath::reference);
          const std::vector<double> portable = run(zt::TrigPath::portable);
          for (int i = 0; i < points; ++i) {
            double sum = 0.25, a = first * w[i];
            for (int t = 0; t < count; ++t) {
              double angle = f[t] * w[i] + phase[t];
              if (form == shift_first) angle = (f[t] * w[i] + shift) + phase[t];
              if (form == shift_last) angle = (f[t] * w[i] + phase[t]) + shift;
              if (form == chained) {
                a += w[i] * spacing;
                if (std::fabs(mag[t]) < 1e-5) continue;
                angle = 6.283185307179586 * a + phase[t];
              }
              sum += mag[t] * std::cos(angle);
            }
            ASSERT_EQ(std::bit_cast<std::uint64_t>(reference[i]), std::bit_cast<std::uint64_t>(sum)) << form << " " << i;
            ASSERT_LE(std::fabs(portable[i] - sum), kBound * (scale + count * (0.25 + scale))) << form << " " << i;
          }
          if (zt::trig_path_available(zt::TrigPath::avx2)) {
            const std::vector<double> avx2 = run(zt::TrigPath::avx2);
            for (int i = 0; i < points; ++i)
              ASSERT_EQ(std::bit_cast<std::uint64_t>(avx2[i]), std::bit_cast<std::uint64_t>(portable[i])) << i;
          }
        }
      }
    }
  }
}

}  // namespace
