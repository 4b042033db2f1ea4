// Closed-form Fourier integrals of ramps and flat blocks.
#include "waveform/coefficients.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "lib/fast_trig.h"
#include "lib/float_trig.h"

namespace sigshape {

namespace {

// Below this ramp angle 1 - cos x and x - sin x would cancel: a very short ramp takes the
// forms that do not, a longer one keeps the plain differences.
constexpr double kShortRampAngle = 0.5;

constexpr int kY = kRampAngleY;  // where y starts in the ramp's angle tables

// Loops over harmonics go by whole blocks of a fixed length, which g++ vectorises at -O2,
// then the rest one by one. The tables are a whole number of blocks long, so a step that
// writes only into them runs over the padded count instead.
constexpr int kBlock = 8;
static_assert(kMaxCoefficients % kBlock == 0);

inline __attribute__((always_inline)) int padded(int count) { return (count + kBlock - 1) / kBlock * kBlock; }

// All ones where |x| >= limit (limit positive), from the bits: g++ does not vectorise the
// comparison itself here.
inline __attribute__((always_inline)) std::uint64_t at_least(double x, double limit) {
  const std::uint64_t magnitude = std::bit_cast<std::uint64_t>(x) & 0x7fffffffffffffff;
  const std::uint64_t not_less = ((magnitude - std::bit_cast<std::uint64_t>(limit)) >> 63) - 1;
  const std::uint64_t not_nan = std::uint64_t{0} - ((magnitude - 0x7ff0000000000001) >> 63);
  return not_less & not_nan;
}

// `when` where `m` is all ones, else `otherwise`: a mask rather than a branch.
inline __attribute__((always_inline)) double select(std::uint64_t m, double when, double otherwise) {
  return std::bit_cast<double>((std::bit_cast<std::uint64_t>(when) & m) | (std::bit_cast<std::uint64_t>(otherwise) & ~m));
}

// x^3/3! - x^5/5! + ... + x^19/19!, nested: below 0.5 its nine terms reach rounding.
// Each term's divisor is taken as its reciprocal (a last-place difference, far inside the
// 1E-12 the sums are held to), a block of harmonics side by side.
constexpr std::array<double, 9> kSeriesFactor = [] {
  std::array<double, 9> f{};
  for (int j = 1; j <= 8; ++j) f[j] = 1.0 / ((2.0 * j + 2.0) * (2.0 * j + 3.0));
  return f;
}();

inline __attribute__((always_inline)) void short_ramp_series(RampAngles& a, int count) {
  for (int first = 0; first < count; first += kBlock) {
    double x[kBlock], x2[kBlock], sum[kBlock];
    for (int i = 0; i < kBlock; ++i) {
      x[i] = a.angle[first + i];
      x2[i] = x[i] * x[i];
      sum[i] = 1.0;
    }
    for (int j = 8; j >= 1; --j)
      for (int i = 0; i < kBlock; ++i) sum[i] = 1.0 - sum[i] * x2[i] * kSeriesFactor[j];
    for (int i = 0; i < kBlock; ++i) a.series[first + i] = x[i] * x2[i] / 6.0 * sum[i];
  }
}

// Harmonics k = 2..count + 1 of a ramp into A(k) = cosine[k - 2], B(k) = sine[k - 2].
// u = 1 - cos x and v = +-(x - sin x) are formed in every lane both ways, the short forms
// from stale values where they are not wanted, and one kept: a choice, not a branch. The
// coefficients are not among the ramp's tables (restrict): the loop vectorises.
// (Through plain pointers: g++ 12 does not vectorise the same loop on the tables' own
// elements.)
struct RampTerms {
  const double *x, *sin_x, *cos_x, *sin_half_x, *series, *sin_y, *cos_y, *inverse_square;
};

// 1/n^2 for harmonic k = n + 1 at index n - 1: the ramp's 1/n^2 law as a product rather
// than a division per harmonic (a last-place difference).
struct InverseSquares {
  std::array<double, kMaxCoefficients> value{};
  constexpr InverseSquares() {
    for (int i = 0; i < kMaxCoefficients; ++i) {
      const double n = i + 1;
      value[i] = 1.0 / (n * n);
    }
  }
};
constexpr InverseSquares kInverseSquares;

template <int kLanes>
inline __attribute__((always_inline)) void add_ramp_block(double* __restrict cosine, double* __restrict sine,
                                                          const RampTerms& a, double K, double towards, int first) {
  for (int j = 0; j < kLanes; ++j) {
    const int i = first + j;
    const double x = a.x[i];
    const std::uint64_t long_ramp = at_least(x, kShortRampAngle);
    const double u = select(long_ramp, 1.0 - a.cos_x[i], 2.0 * a.sin_half_x[i] * a.sin_half_x[i]);
    const double v = towards * select(long_ramp, x - a.sin_x[i], a.series[i]);
    const double c = K * a.inverse_square[i];
    cosine[i] += c * (u * a.cos_y[i] + v * a.sin_y[i]);
    sine[i] += c * (v * a.cos_y[i] - u * a.sin_y[i]);
  }
}

inline __attribute__((always_inline)) void add_ramp_terms(double* __restrict cosine, double* __restrict sine, const RampAngles& angles, double K,
                    double towards, int count) {
  const RampTerms a{angles.angle.data(),  angles.sine.data(),       angles.cosine.data(), angles.sin_half_x.data(),
                    angles.series.data(), angles.sine.data() + kY, angles.cosine.data() + kY,
                    kInverseSquares.value.data()};
  int first = 0;
  for (; first + kBlock <= count; first += kBlock) add_ramp_block<kBlock>(cosine, sine, a, K, towards, first);
  for (; first < count; ++first) add_ramp_block<1>(cosine, sine, a, K, towards, first);
}

// The ramp in one pass over blocks of harmonics, when every angle is one the kernel takes
// itself (nonzero, below zt::kTrigReducible): per block the angles x and y, their sines
// and cosines, the short-ramp forms where the block holds short ramps, and the update of
// A and B, with no arrays between the steps. Each value takes the same operations in the
// same order as in the steps above (the same bits); a block computes only the forms its
// lanes use: x grows with n, so only the block where x passes kShortRampAngle needs both.
constexpr int kFusedLanes = 8;
struct RampBlockInputs {
  double omega0, duration, phase_time, K, towards;
};

// What a ramp's harmonics take from x = n omega0 duration alone: u = 1 - cos x and
// x - sin x, or their short forms. Every ramp of an equal-time description has the same
// duration, so the last ramp's values are kept and taken again while omega0 and the
// duration are the same (bit for bit): the same values, without x's sines and cosines.
struct RampShape {
  std::uint64_t omega0 = 0, duration = 0;
  int count = 0;  // harmonics k = 2..count + 1 held, at index k - 2
  std::array<double, kMaxCoefficients> u{}, v{};  // v before the sign of the ramp
  std::array<double, kMaxCoefficients> n_omega0{};  // n omega0, which y = n omega0 phase_time starts from
  bool holds(const RampBlockInputs& in, int needed) const {
    return count >= needed && omega0 == std::bit_cast<std::uint64_t>(in.omega0) &&
           duration == std::bit_cast<std::uint64_t>(in.duration);
  }
  void keep(const RampBlockInputs& in, int held) {
    omega0 = std::bit_cast<std::uint64_t>(in.omega0);
    duration = std::bit_cast<std::uint64_t>(in.duration);
    count = held;
  }
};
RampShape ramp_shape;

// kKnown: u and v are those of ramp_shape; else they are worked out and kept there.
template <bool kShort, bool kLong, bool kKnown>
inline __attribute__((always_inline)) void fused_ramp_block(double* __restrict cosine, double* __restrict sine,
                                                            const RampBlockInputs& in, int first, int lanes) {
  using zt::trig_kernel::sine_cosine;
  double x[kFusedLanes], sin_y[kFusedLanes], cos_y[kFusedLanes], u[kFusedLanes], v[kFusedLanes];
  double* __restrict kept_u = ramp_shape.u.data() + first;
  double* __restrict kept_v = ramp_shape.v.data() + first;
  double* __restrict kept_n_omega0 = ramp_shape.n_omega0.data() + first;
  for (int j = 0; j < kFusedLanes; ++j) {
    const double n = first + j + 1;
    if (!kKnown) kept_n_omega0[j] = n * in.omega0;
    x[j] = kept_n_omega0[j] * in.duration;
    sine_cosine<true, true>(kept_n_omega0[j] * in.phase_time, sin_y[j], cos_y[j]);
  }
  if (kKnown) {
    for (int j = 0; j < kFusedLanes; ++j) {
      u[j] = kept_u[j];
      v[j] = in.towards * kept_v[j];
    }
  }
  for (int j = 0; j < kFusedLanes && !kKnown; ++j) {
    double sin_x = 0.0, cos_x = 0.0, sin_half_x = 0.0, unused = 0.0, series = 0.0;
    if (kLong) sine_cosine<true, true>(x[j], sin_x, cos_x);
    if (kShort) {
      sine_cosine<true, false>(0.5 * x[j], sin_half_x, unused);
      const double x2 = x[j] * x[j];
      double sum = 1.0;
      for (int k = 8; k >= 1; --k) sum = 1.0 - sum * x2 * kSeriesFactor[k];
      series = x[j] * x2 / 6.0 * sum;
    }
    const double short_u = 2.0 * sin_half_x * sin_half_x;
    if (kShort && kLong) {
      const std::uint64_t long_ramp = at_least(x[j], kShortRampAngle);
      kept_u[j] = select(long_ramp, 1.0 - cos_x, short_u);
      kept_v[j] = select(long_ramp, x[j] - sin_x, series);
    } else {
      kept_u[j] = kLong ? 1.0 - cos_x : short_u;
      kept_v[j] = kLong ? x[j] - sin_x : series;
    }
    u[j] = kept_u[j];
    v[j] = in.towards * kept_v[j];
  }
  auto update = [&](int j) __attribute__((always_inline)) {
    const double c = in.K * kInverseSquares.value[first + j];
    cosine[first + j] += c * (u[j] * cos_y[j] + v[j] * sin_y[j]);
    sine[first + j] += c * (v[j] * cos_y[j] - u[j] * sin_y[j]);
  };
  if (lanes == kFusedLanes) {
    for (int j = 0; j < kFusedLanes; ++j) update(j);
  } else {
    for (int j = 0; j < lanes; ++j) update(j);
  }
}

// Harmonics k = 2..count + 1 into cosine[k - 2], sine[k - 2] by fused blocks; the last
// part block computes whole (its extra lanes lie within the range too) and adds its lanes.
inline __attribute__((always_inline)) void fused_ramp(double* __restrict cosine, double* __restrict sine,
                                                      const RampBlockInputs& in, int count) {
  if (ramp_shape.holds(in, count)) {
    for (int first = 0; first < count; first += kFusedLanes)
      fused_ramp_block<false, false, true>(cosine, sine, in, first, std::min(kFusedLanes, count - first));
    return;
  }
  ramp_shape.count = 0;
  for (int first = 0; first < count; first += kFusedLanes) {
    const int lanes = std::min(kFusedLanes, count - first);
    // x of the block's first and last lanes, formed as in the block.
    const double lowest = (first + 1.0) * in.omega0 * in.duration;
    const double highest = (first + kFusedLanes + 0.0) * in.omega0 * in.duration;
    const bool any_short = !(lowest >= kShortRampAngle);
    const bool any_long = highest >= kShortRampAngle;
    if (any_short && any_long)
      fused_ramp_block<true, true, false>(cosine, sine, in, first, lanes);
    else if (any_short)
      fused_ramp_block<true, false, false>(cosine, sine, in, first, lanes);
    else
      fused_ramp_block<false, true, false>(cosine, sine, in, first, lanes);
  }
  ramp_shape.keep(in, count);
}

#if defined(__x86_64__)
// The fused pass with 256-bit vectors, four harmonics a step, written out with the
// kernel's vector form: the compiler's own vector code for the loop above spills its
// values, and this form takes about 0.9 of its time. The same operations in the same
// order, so the same bits (tests/waveform/coefficient_paths_test.cpp holds the two).
__attribute__((target("avx2"))) void fused_ramp_avx2(double* __restrict cosine, double* __restrict sine,
                                                     const RampBlockInputs& in, int count) {
  using zt::trig_kernel::sine_cosine4;
  const __m256d omega0 = _mm256_set1_pd(in.omega0), duration = _mm256_set1_pd(in.duration);
  const __m256d phase_time = _mm256_set1_pd(in.phase_time), K = _mm256_set1_pd(in.K);
  const __m256d towards = _mm256_set1_pd(in.towards), one = _mm256_set1_pd(1.0);
  const bool known = ramp_shape.holds(in, count);
  if (!known) ramp_shape.count = 0;
  __m256d n = _mm256_set_pd(4.0, 3.0, 2.0, 1.0);
  for (int first = 0; first < count; first += 4, n = _mm256_add_pd(n, _mm256_set1_pd(4.0))) {
    __m256d sin_y, cos_y, u, v;
    const __m256d n_omega0 = known ? _mm256_loadu_pd(ramp_shape.n_omega0.data() + first) : _mm256_mul_pd(n, omega0);
    sine_cosine4<true, true>(_mm256_mul_pd(n_omega0, phase_time), sin_y, cos_y);
    if (known) {
      u = _mm256_loadu_pd(ramp_shape.u.data() + first);
      v = _mm256_loadu_pd(ramp_shape.v.data() + first);
    } else {
      const __m256d x = _mm256_mul_pd(_mm256_mul_pd(n, omega0), duration);
      // x of the step's first and last lanes, formed as in the vector.
      const bool any_short = !((first + 1.0) * in.omega0 * in.duration >= kShortRampAngle);
      const bool any_long = (first + 4.0) * in.omega0 * in.duration >= kShortRampAngle;
      __m256d long_u = one, long_v = one, short_u = one, short_v = one;
      if (any_long) {
        __m256d sin_x, cos_x;
        sine_cosine4<true, true>(x, sin_x, cos_x);
        long_u = _mm256_sub_pd(one, cos_x);
        long_v = _mm256_sub_pd(x, sin_x);
      }
      if (any_short) {
        __m256d sin_half_x, unused;
        sine_cosine4<true, false>(_mm256_mul_pd(_mm256_set1_pd(0.5), x), sin_half_x, unused);
        short_u = _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(2.0), sin_half_x), sin_half_x);
        const __m256d x2 = _mm256_mul_pd(x, x);
        __m256d sum = one;
        for (int k = 8; k >= 1; --k)
          sum = _mm256_sub_pd(one, _mm256_mul_pd(_mm256_mul_pd(sum, x2), _mm256_set1_pd(kSeriesFactor[k])));
        short_v = _mm256_mul_pd(_mm256_div_pd(_mm256_mul_pd(x, x2), _mm256_set1_pd(6.0)), sum);
      }
      if (any_short && any_long) {
        const __m256d long_ramp = _mm256_cmp_pd(x, _mm256_set1_pd(kShortRampAngle), _CMP_GE_OQ);
        u = _mm256_blendv_pd(short_u, long_u, long_ramp);
        v = _mm256_blendv_pd(short_v, long_v, long_ramp);
      } else {
        u = any_long ? long_u : short_u;
        v = any_long ? long_v : short_v;
      }
      _mm256_storeu_pd(ramp_shape.u.data() + first, u);
      _mm256_storeu_pd(ramp_shape.v.data() + first, v);
      _mm256_storeu_pd(ramp_shape.n_omega0.data() + first, n_omega0);
    }
    v = _mm256_mul_pd(towards, v);
    const __m256d c = _mm256_mul_pd(K, _mm256_loadu_pd(kInverseSquares.value.data() + first));
    const __m256d add_cosine = _mm256_mul_pd(c, _mm256_add_pd(_mm256_mul_pd(u, cos_y), _mm256_mul_pd(v, sin_y)));
    const __m256d add_sine = _mm256_mul_pd(c, _mm256_sub_pd(_mm256_mul_pd(v, cos_y), _mm256_mul_pd(u, sin_y)));
    if (first + 4 <= count) {
      _mm256_storeu_pd(cosine + first, _mm256_add_pd(_mm256_loadu_pd(cosine + first), add_cosine));
      _mm256_storeu_pd(sine + first, _mm256_add_pd(_mm256_loadu_pd(sine + first), add_sine));
    } else {
      double to_cosine[4], to_sine[4];
      _mm256_storeu_pd(to_cosine, add_cosine);
      _mm256_storeu_pd(to_sine, add_sine);
      for (int j = 0; first + j < count; ++j) {
        cosine[first + j] += to_cosine[j];
        sine[first + j] += to_sine[j];
      }
    }
  }
  if (!known) ramp_shape.keep(in, count);
}
#endif

// The triangle of a ramp above its lower end. `ramp_end` is the time at which the phase
// terms are taken: the end of a rising ramp, the start of a falling one; `towards` is
// +1 for a rise (v = x - sin x) and -1 for a fall (w = sin x - x).
// Returns false when the ramp adds nothing, which stops the whole segment.
// `fuse`: the fused pass may serve (not on the reference path, whose sines and cosines are
// the C library's).
template <bool kAvx2>
inline __attribute__((always_inline)) bool ramp(WaveformRecord& w, SegmentScratch& scratch, double height, double duration, double phase_time,
                                                double towards, bool fuse) {
  const double T = w.period;
  const double mean = height * duration * 0.5 / T;
  if (mean <= 0.0 || duration <= 0.0) return false;
  const double K = (T * 2.0) / (w.two_pi * w.two_pi) * height / duration;
  const double omega0 = w.two_pi / T;
  w.cosine[1] += mean;
  w.sine[1] = 0.0;
  const int count = std::max(w.coefficient_count - 1, 0);  // harmonics k = 2..N at index k - 2
  // The largest angle is that of the last padded lane; the smallest, of harmonic 2. When
  // all lie in the kernel's range and none is zero, the fused pass; else the steps, with
  // the kernel's per-lane test.
  const double longest = std::max(duration, std::fabs(phase_time));
  const double shortest = std::min(duration, std::fabs(phase_time));
  const bool reducible = kMaxCoefficients * omega0 * longest < 0.5 * zt::kTrigReducible && omega0 * shortest > 1E-300;
  if (fuse && reducible) {
    const RampBlockInputs in{omega0, duration, phase_time, K, towards};
#if defined(__x86_64__)
    if (kAvx2) {
      fused_ramp_avx2(w.cosine.data() + 2, w.sine.data() + 2, in, count);
      return true;
    }
#endif
    fused_ramp(w.cosine.data() + 2, w.sine.data() + 2, in, count);
    return true;
  }
  RampAngles& a = scratch.ramp;
  const int whole = padded(count);
  for (int first = 0; first < whole; first += kBlock) {
    for (int j = 0; j < kBlock; ++j) {
      const int i = first + j;
      const double n = i + 1;
      a.angle[i] = n * omega0 * duration;
      a.half_x[i] = 0.5 * a.angle[i];
      a.angle[kY + i] = n * omega0 * phase_time;
    }
  }
  // Below kShortRampAngle 1 - cos x and x - sin x would cancel: there the forms that do
  // not. x grows with n, so the short ramps come first.
  int short_count = 0;
  while (short_count < count && !(std::fabs(a.angle[short_count]) >= kShortRampAngle)) ++short_count;
  if (whole == kMaxCoefficients) {
    // The padded x fill their half: x and y in one call.
    zt::sincos_many(a.angle.data(), a.sine.data(), a.cosine.data(), kY + count);
  } else {
    zt::sincos_many(a.angle.data(), a.sine.data(), a.cosine.data(), count);
    zt::sincos_many(a.angle.data() + kY, a.sine.data() + kY, a.cosine.data() + kY, count);
  }
  zt::sin_many(a.half_x.data(), a.sin_half_x.data(), short_count);
  short_ramp_series(a, short_count);
  add_ramp_terms(w.cosine.data() + 2, w.sine.data() + 2, a, K, towards, count);
  return true;
}

// Harmonics k = 2..count + 1 of a flat block into cosine[k - 2] and sine[k - 2].
inline __attribute__((always_inline)) void add_flat_terms(double* __restrict cosine, double* __restrict sine, const FlatTerms& f, int count) {
  auto add = [&](int i) {
    const float s = f.sin_alpha[i] * f.a[i];
    cosine[i] = static_cast<double>(s * f.cos_beta[i]) + cosine[i];
    sine[i] = sine[i] - static_cast<double>(s * f.sin_beta[i]);
  };
  int i = 0;
  for (; i + kBlock <= count; i += kBlock)
    for (int j = 0; j < kBlock; ++j) add(i + j);
  for (; i < count; ++i) add(i);
}

// The rectangle of height h. Its amplitude and phases are rounded to single precision
// on purpose: the coefficients of every waveform file carry that rounding.
// `remember`: the sines of alpha may be kept from block to block (not on the reference
// path, which calls the C library for every term).
inline __attribute__((always_inline)) void flat(WaveformRecord& w, SegmentScratch& scratch, double h, double start, double duration,
                                                bool remember) {
  const double T = w.period;
  const double mean = duration * h / T;
  if (mean <= 0.0 || duration <= 0.0) return;
  w.cosine[1] += mean;
  w.sine[1] = 0.0;
  const double omega0 = w.two_pi / T;
  const double half = duration * 0.5;
  const double p = half * omega0;
  const double q = (start + half) * omega0;
  const double g = h * 4.0 / w.two_pi;
  FlatTerms& f = scratch.flat;
  const int count = std::max(w.coefficient_count - 1, 0);  // harmonics k = 2..N at index k - 2
  const int whole = padded(count);
  // alpha = p n depends on the duration alone, the same for every block of an equal-time
  // description: its sines are kept from the last block while p is the same, bit for bit.
  std::uint64_t& kept_p = scratch.flat_alpha_step;
  int& kept_count = scratch.flat_alpha_count;
  const bool alpha_known = remember && kept_count >= count && kept_p == std::bit_cast<std::uint64_t>(p);
  auto fill = [&](auto with_alpha) __attribute__((always_inline)) {
    for (int first = 0; first < whole; first += kBlock) {
      for (int j = 0; j < kBlock; ++j) {
        const int i = first + j;
        const double n = i + 1;
        f.a[i] = static_cast<float>(g / n);
        if (with_alpha) f.alpha[i] = static_cast<float>(p * n);
        f.beta[i] = static_cast<float>(q * n);
      }
    }
  };
  if (alpha_known) {
    fill(std::false_type{});
  } else {
    fill(std::true_type{});
    zt::sinf_many(f.alpha.data(), f.sin_alpha.data(), count);
    kept_p = std::bit_cast<std::uint64_t>(p);
    kept_count = count;
  }
  zt::sincosf_many(f.beta.data(), f.sin_beta.data(), f.cos_beta.data(), count);
  add_flat_terms(w.cosine.data() + 2, w.sine.data() + 2, f, count);
}

// The arithmetic above in two copies, the second for 256-bit vectors; both give the same
// bits (the same operations, none fused). The AVX2 copy goes with the trig kernels' AVX2
// path, so the tests run each copy with its kernel.
bool add_ramp_portable(WaveformRecord& w, SegmentScratch& scratch, double height, double duration, double phase_time, double towards,
                       bool fuse) {
  return ramp<false>(w, scratch, height, duration, phase_time, towards, fuse);
}
void add_flat_portable(WaveformRecord& w, SegmentScratch& scratch, double h, double start, double duration, bool remember) {
  flat(w, scratch, h, start, duration, remember);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) bool add_ramp_avx2(WaveformRecord& w, SegmentScratch& scratch, double height, double duration,
                                                   double phase_time, double towards) {
  return ramp<true>(w, scratch, height, duration, phase_time, towards, true);
}
__attribute__((target("avx2"))) void add_flat_avx2(WaveformRecord& w, SegmentScratch& scratch, double h, double start, double duration) {
  flat(w, scratch, h, start, duration, true);
}
#endif

bool add_ramp(WaveformRecord& w, SegmentScratch& scratch, double height, double duration, double phase_time, double towards) {
#if defined(__x86_64__)
  if (zt::trig_path() == zt::TrigPath::avx2) return add_ramp_avx2(w, scratch, height, duration, phase_time, towards);
#endif
  return add_ramp_portable(w, scratch, height, duration, phase_time, towards, zt::trig_path() != zt::TrigPath::reference);
}

void add_flat(WaveformRecord& w, SegmentScratch& scratch, double h, double start, double duration) {
#if defined(__x86_64__)
  if (zt::float_trig_path() == zt::TrigPath::avx2) return add_flat_avx2(w, scratch, h, start, duration);
#endif
  add_flat_portable(w, scratch, h, start, duration, zt::float_trig_path() != zt::TrigPath::reference);
}

}  // namespace

void add_segment(WaveformRecord& w, SegmentScratch& scratch) {
  const SegmentWork& s = w.segment;
  w.samples_valid = false;
  const double a0 = s.start_amplitude;
  const double a1 = s.end_amplitude;
  if (a0 == a1) {
    if (a0 != 0.0) add_flat(w, scratch, a0, s.start_time, s.flat_duration);
    return;
  }
  if (a1 > a0) {
    if (!add_ramp(w, scratch, a1 - a0, s.rise_duration, s.start_time + s.rise_duration, 1.0)) return;
    if (a0 != 0.0) add_flat(w, scratch, a0, s.start_time, s.flat_duration);
  } else {
    if (!add_ramp(w, scratch, a0 - a1, s.fall_duration, s.start_time, -1.0)) return;
    if (a1 != 0.0) add_flat(w, scratch, a1, s.start_time, s.flat_duration);
  }
}

void clear_spectrum(WaveformRecord& w) {
  for (int k = 1; k <= w.coefficient_count; ++k) {
    w.cosine[k] = 0.0;
    w.sine[k] = 0.0;
  }
  update_polar(w);
}

void update_polar(WaveformRecord& w) {
  for (int k = 1; k <= w.coefficient_count; ++k) {
    const double a = w.cosine[k];
    const double b = w.sine[k];
    w.magnitude[k] = std::sqrt(a * a + b * b);
    w.phase[k] = a == 0.0 ? 0.0 : std::atan2(b, a);
  }
}

}  // namespace sigshape
