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

constexpr double kReducible = kTrigReducible;
using trig_kernel::sine_cosine;

// Angles the reduction does not cover, and NaN, take the library's values; so do zeros,
// whose sign the reduction would lose.
inline bool for_the_library(double x) { return !(std::fabs(x) < kReducible) || x == 0.0; }

// Sines and cosines of one block of angles; without `kChecked` the caller has shown that
// none is for the library.
template <bool kSin, bool kCos, int kCount = kLanes, bool kChecked = true>
inline __attribute__((always_inline)) void block(const double* x, double* s, double* c) {
  // The work is done in local arrays, so that the compiler need not prove that x, s and c
  // do not overlap (s or c may be x itself); the test is a lane mask, so that the loop
  // stays vector code.
  double in[kCount], so[kCount], co[kCount];
  if (!kChecked) {
    // (Straight from x: a copy to `in` first was slower here, a store the loads wait for.)
    for (int i = 0; i < kCount; ++i) sine_cosine<kSin, kCos>(x[i], so[i], co[i]);
    if (kSin) std::memcpy(s, so, sizeof so);
    if (kCos) std::memcpy(c, co, sizeof co);
    return;
  }
  std::uint64_t outside = 0;
  for (int i = 0; i < kCount; ++i) {
    in[i] = x[i];
    outside |= static_cast<std::uint64_t>(for_the_library(in[i]));
  }
  for (int i = 0; i < kCount; ++i) sine_cosine<kSin, kCos>(in[i], so[i], co[i]);
  if (kSin) std::memcpy(s, so, sizeof so);
  if (kCos) std::memcpy(c, co, sizeof co);
  if (!outside) return;
  for (int i = 0; i < kCount; ++i) {
    if (for_the_library(in[i])) {
      if (kSin) s[i] = std::sin(in[i]);
      if (kCos) c[i] = std::cos(in[i]);
    }
  }
}

// Whole blocks in place; the last part block through a padded copy.
template <bool kSin, bool kCos, bool kChecked = true>
inline __attribute__((always_inline)) void many(const double* x, double* s, double* c, int n) {
  if (n <= 0) return;
  int i = 0;
  for (; i + kLanes <= n; i += kLanes)
    block<kSin, kCos, kLanes, kChecked>(x + i, kSin ? s + i : s, kCos ? c + i : c);
  if (i == n) return;
  const std::size_t rest = sizeof(double) * static_cast<std::size_t>(n - i);
  // The unused lanes hold 1, which the kernel takes itself (a 0 would go to the library).
  double in[kLanes], so[kLanes], co[kLanes];
  for (double& v : in) v = 1.0;
  std::memcpy(in, x + i, rest);
  block<kSin, kCos, kLanes, kChecked>(in, so, co);
  if (kSin) std::memcpy(s + i, so, rest);
  if (kCos) std::memcpy(c + i, co, rest);
}

// How the angle of term t at point i is formed; each rounded as written.
enum class Form {
  plain,        // frequency[t] w[i] + phase[t]
  shift_first,  // (frequency[t] w[i] + shift) + phase[t]
  shift_last,   // (frequency[t] w[i] + phase[t]) + shift
};

template <Form kForm>
inline __attribute__((always_inline)) double angle_of(double f, double w, double phase, double shift) {
  if (kForm == Form::shift_first) return (f * w + shift) + phase;
  if (kForm == Form::shift_last) return (f * w + phase) + shift;
  return f * w + phase;
}

// Sums of harmonics at kPoints points in one pass, with no arrays of angles or cosines:
// for each term in order the angles of all the points, their cosines, and each point's
// running sum, each rounded exactly as the reference path does, term by term.
// `kChecked` false: the caller has made sure that no angle needs the library (a cosine of
// a zero needs none), and the whole step is one vector loop.
template <Form kForm, bool kChecked>
inline __attribute__((always_inline)) void sums_block(const double* w, const CosineTerms& terms, double* sums) {
  double sum[kPoints], angle[kPoints], cosine[kPoints];
  for (double& v : sum) v = terms.start;
  const double shift = terms.shift;
  for (int t = 0; t < terms.count; ++t) {
    const double f = terms.frequency[t], phase = terms.phase[t], m = terms.magnitude[t];
    if (kChecked) {
      for (int i = 0; i < kPoints; ++i) angle[i] = angle_of<kForm>(f, w[i], phase, shift);
      block<false, true, kPoints>(angle, nullptr, cosine);
      for (int i = 0; i < kPoints; ++i) sum[i] += m * cosine[i];
    } else {
      for (int i = 0; i < kPoints; ++i) {
        double unused = 0.0, c = 0.0;
        sine_cosine<false, true>(angle_of<kForm>(f, w[i], phase, shift), unused, c);
        sum[i] += m * c;
      }
    }
  }
  std::memcpy(sums, sum, sizeof sum);
}

// The same along a chain of frequencies: at each term the point's frequency a, which
// starts at first_frequency t[i], goes up by t[i] spacing, and the angle is scale a +
// phase[t]; terms of magnitude below `smallest` add nothing (their step is still taken).
template <bool kChecked>
inline __attribute__((always_inline)) void chained_block(const double* time, const ChainedTerms& terms, double* sums) {
  double sum[kPoints], a[kPoints], step[kPoints], angle[kPoints], cosine[kPoints];
  for (int i = 0; i < kPoints; ++i) {
    sum[i] = terms.start;
    a[i] = terms.first_frequency * time[i];
    step[i] = time[i] * terms.spacing;
  }
  const double scale = terms.scale;
  for (int t = 0; t < terms.count; ++t) {
    const double phase = terms.phase[t], m = terms.magnitude[t];
    for (int i = 0; i < kPoints; ++i) a[i] += step[i];
    if (std::fabs(m) < terms.smallest) continue;
    if (kChecked) {
      for (int i = 0; i < kPoints; ++i) angle[i] = scale * a[i] + phase;
      block<false, true, kPoints>(angle, nullptr, cosine);
      for (int i = 0; i < kPoints; ++i) sum[i] += m * cosine[i];
    } else {
      for (int i = 0; i < kPoints; ++i) {
        double unused = 0.0, c = 0.0;
        sine_cosine<false, true>(scale * a[i] + phase, unused, c);
        sum[i] += m * c;
      }
    }
  }
  std::memcpy(sums, sum, sizeof sum);
}

// Whole blocks of points, then the last part block with its unused lanes at the last point.
template <class Block>
inline __attribute__((always_inline)) void by_blocks(const double* w, int points, double* out, Block run) {
  int i = 0;
  for (; i + kPoints <= points; i += kPoints) run(w + i, out + i);
  if (i >= points) return;
  double at[kPoints], value[kPoints];
  for (int k = 0; k < kPoints; ++k) at[k] = w[i + std::min(k, points - i - 1)];
  run(at, value);
  std::memcpy(out + i, value, sizeof(double) * static_cast<std::size_t>(points - i));
}

// The largest magnitude of v[0..n), NaN if there is one.
inline double largest(const double* v, int n) {
  double most = 0.0;
  for (int i = 0; i < n; ++i)
    if (std::fabs(v[i]) > most || std::isnan(v[i])) most = std::fabs(v[i]);  // a NaN stays
  return most;
}

// When no angle can reach kReducible (nor be NaN: the bound would be NaN), the kernel
// leaves out its lane test. The 1.001 covers the roundings of the angles' products and
// sums (and of a chain's frequencies).
inline bool within_reach(double bound) { return bound * 1.001 < kReducible; }

template <Form kForm>
inline __attribute__((always_inline)) void sums(const double* w, int points, const CosineTerms& terms, double* out) {
  const double shift = kForm == Form::plain ? 0.0 : std::fabs(terms.shift);
  const double bound = largest(terms.frequency, terms.count) * largest(w, points) +
                       largest(terms.phase, terms.count) + (std::isnan(terms.shift) ? terms.shift : shift);
  if (within_reach(bound))
    by_blocks(w, points, out, [&terms](const double* at, double* o) __attribute__((always_inline)) { sums_block<kForm, false>(at, terms, o); });
  else
    by_blocks(w, points, out, [&terms](const double* at, double* o) __attribute__((always_inline)) { sums_block<kForm, true>(at, terms, o); });
}

inline __attribute__((always_inline)) void chained(const double* time, int points, const ChainedTerms& terms,
                                                   double* out) {
  const double reach = (std::fabs(terms.first_frequency) + terms.count * std::fabs(terms.spacing)) * largest(time, points);
  const double bound = std::fabs(terms.scale) * reach + largest(terms.phase, terms.count);
  if (within_reach(bound))
    by_blocks(time, points, out, [&terms](const double* at, double* o) __attribute__((always_inline)) { chained_block<false>(at, terms, o); });
  else
    by_blocks(time, points, out, [&terms](const double* at, double* o) __attribute__((always_inline)) { chained_block<true>(at, terms, o); });
}

template <Form kForm>
void sums_portable(const double* w, int points, const CosineTerms& terms, double* out) {
  sums<kForm>(w, points, terms, out);
}
void chained_portable(const double* time, int points, const ChainedTerms& terms, double* out) {
  chained(time, points, terms, out);
}

template <Form kForm>
void sums_reference(const double* w, int points, const CosineTerms& terms, double* out) {
  for (int i = 0; i < points; ++i) {
    double sum = terms.start;
    for (int t = 0; t < terms.count; ++t)
      sum += terms.magnitude[t] * std::cos(angle_of<kForm>(terms.frequency[t], w[i], terms.phase[t], terms.shift));
    out[i] = sum;
  }
}

void chained_reference(const double* time, int points, const ChainedTerms& terms, double* out) {
  for (int i = 0; i < points; ++i) {
    double sum = terms.start;
    double a = terms.first_frequency * time[i];
    for (int t = 0; t < terms.count; ++t) {
      a += time[i] * terms.spacing;
      if (std::fabs(terms.magnitude[t]) < terms.smallest) continue;
      sum += terms.magnitude[t] * std::cos(terms.scale * a + terms.phase[t]);
    }
    out[i] = sum;
  }
}

template <bool kSin, bool kCos, bool kChecked = true>
void many_portable(const double* x, double* s, double* c, int n) {
  many<kSin, kCos, kChecked>(x, s, c, n);
}

#if ZT_X86_64
template <bool kSin, bool kCos, bool kChecked = true>
__attribute__((target("avx2"))) void many_avx2(const double* x, double* s, double* c, int n) {
  many<kSin, kCos, kChecked>(x, s, c, n);
}
template <Form kForm>
__attribute__((target("avx2"))) void sums_avx2(const double* w, int points, const CosineTerms& terms, double* out) {
  sums<kForm>(w, points, terms, out);
}
__attribute__((target("avx2"))) void chained_avx2(const double* time, int points, const ChainedTerms& terms,
                                                  double* out) {
  chained(time, points, terms, out);
}
#endif

template <bool kSin, bool kCos>
void many_reference(const double* x, double* s, double* c, int n) {
  for (int i = 0; i < n; ++i) {
    if (kSin) s[i] = std::sin(x[i]);
    if (kCos) c[i] = std::cos(x[i]);
  }
}

TrigPath chosen_path = TrigPath::automatic;  // set_trig_path's choice

TrigPath active_path() {
  if (chosen_path != TrigPath::automatic) return chosen_path;
  return processor_path() == ProcessorPath::avx2 ? TrigPath::avx2 : TrigPath::portable;
}

template <bool kSin, bool kCos, bool kChecked = true>
void dispatch(const double* x, double* s, double* c, int n) {
  switch (active_path()) {
    case TrigPath::reference: many_reference<kSin, kCos>(x, s, c, n); return;
#if ZT_X86_64
    case TrigPath::avx2: many_avx2<kSin, kCos, kChecked>(x, s, c, n); return;
#endif
    default: many_portable<kSin, kCos, kChecked>(x, s, c, n); return;
  }
}

template <Form kForm>
void dispatch_sums(const double* w, int points, const CosineTerms& terms, double* out) {
  if (points <= 0) return;
  switch (active_path()) {
    case TrigPath::reference: sums_reference<kForm>(w, points, terms, out); return;
#if ZT_X86_64
    case TrigPath::avx2: sums_avx2<kForm>(w, points, terms, out); return;
#endif
    default: sums_portable<kForm>(w, points, terms, out); return;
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
      return processor_path_available(ProcessorPath::avx2);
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
void sincos_many_reducible(const double* x, double* s, double* c, int n) { dispatch<true, true, false>(x, s, c, n); }

void cos_sums(const double* w, int points, const CosineTerms& terms, double* sums) {
  dispatch_sums<Form::plain>(w, points, terms, sums);
}
void shifted_cos_sums(const double* w, int points, const CosineTerms& terms, double* sums) {
  dispatch_sums<Form::shift_first>(w, points, terms, sums);
}
void cos_sums_shifted_last(const double* w, int points, const CosineTerms& terms, double* sums) {
  dispatch_sums<Form::shift_last>(w, points, terms, sums);
}
void chained_cos_sums(const double* time, int points, const ChainedTerms& terms, double* sums) {
  if (points <= 0) return;
  switch (active_path()) {
    case TrigPath::reference: chained_reference(time, points, terms, sums); return;
#if ZT_X86_64
    case TrigPath::avx2: chained_avx2(time, points, terms, sums); return;
#endif
    default: chained_portable(time, points, terms, sums); return;
  }
}

}  // namespace zt
