// What the solver benchmarks share: the 40-node circuits, the flops of a reduction, and
// the machine's peak rate and clock measured in the same run.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "circuit/circuit_model.h"
#include "circuit/network.h"

namespace bench {

using zenta::BranchTable;

constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kHalfPi = 1.5707963267948966;
constexpr int kNodes = 40;

inline void add_branch(BranchTable& t, int type, int plus, int minus, double v1, double v2 = 0.0) {
  ++t.count;
  zenta::BranchRecord& b = t.slot[t.count];
  b.type_code = type;
  b.plus_node = plus;
  b.minus_node = minus;
  b.value1 = v1;
  b.value2 = v2;
  b.status = 1;
  zenta::convert_branch_values(t, t.count, kTwoPi, kDegreesPerRadian);
}

// RC ladder: series resistors from node to node, a capacitor from each node to ground.
inline BranchTable ladder() {
  BranchTable t;
  add_branch(t, zenta::kSig, 1, 0, 1.0);
  add_branch(t, zenta::kRes, 1, 0, 50.0);
  for (int n = 1; n < kNodes; ++n) {
    add_branch(t, zenta::kRes, n, n + 1, 100.0);
    add_branch(t, zenta::kCap, n + 1, 0, 1.0E-9);
  }
  add_branch(t, zenta::kRes, kNodes, 0, 1.0E4);
  return t;
}

// 200 branches: a source, one branch from every node to some other node or ground (so no
// node is left out), the rest between random pairs. Fixed seed: the same circuit each time.
inline BranchTable random_pairs() {
  BranchTable t;
  std::mt19937 gen(12345);
  std::uniform_int_distribution<int> node(0, kNodes);
  std::uniform_int_distribution<int> type(zenta::kRes, zenta::kSrl);
  std::uniform_real_distribution<double> decade(0.0, 3.0);
  add_branch(t, zenta::kSig, 1, 0, 1.0);
  auto random_branch = [&](int plus) {
    int minus = node(gen);
    while (minus == plus) minus = node(gen);
    double scale = std::pow(10.0, decade(gen));
    switch (type(gen)) {
      case zenta::kRes: add_branch(t, zenta::kRes, plus, minus, 10.0 * scale); break;
      case zenta::kCap: add_branch(t, zenta::kCap, plus, minus, 1.0E-12 * scale); break;
      case zenta::kInd: add_branch(t, zenta::kInd, plus, minus, 1.0E-6 * scale); break;
      case zenta::kLq: add_branch(t, zenta::kLq, plus, minus, 1.0E-6 * scale, 50.0); break;
      case zenta::kCq: add_branch(t, zenta::kCq, plus, minus, 1.0E-12 * scale, 100.0); break;
      default: add_branch(t, zenta::kSrl, plus, minus, scale, 1.0E-6 * scale); break;
    }
  };
  for (int n = 1; n <= kNodes; ++n) random_branch(n);
  std::uniform_int_distribution<int> plus_node(1, kNodes);
  while (t.count < 200) random_branch(plus_node(gen));
  return t;
}

// Floating-point operations of the reduction at one point, from the pattern of non-zero
// entries: 5 per pivot, 6 per multiplier, 8 per column that a row update changes (the pivot
// row's nonzero columns beyond the pivot; the others are left out), 14 for the result.
// `full_span` counts every column k+1..NC of each update instead, as without the skipping.
inline double reduction_flops(const zenta::NodeMatrix& y, int nn, int s, bool full_span) {
  std::array<std::array<bool, kNodes + 2>, kNodes + 1> nz{};
  for (int r = 1; r <= nn; ++r)
    for (int c = 1; c <= nn + 1; ++c) nz[r][c] = y.re[r][c] != 0.0 || y.im[r][c] != 0.0;
  double flops = 14.0;
  for (int k = 1; k <= nn; ++k) {
    if (!nz[k][k]) continue;
    flops += 5.0;
    int changed = 0;
    for (int c = k + 1; c <= nn + 1; ++c) changed += nz[k][c] ? 1 : 0;
    for (int r = 1; r <= nn; ++r) {
      if (!(r > k || (r < k && r == s)) || !nz[r][k]) continue;
      flops += 6.0 + 8.0 * (full_span ? nn + 1 - k : changed);
      for (int c = k + 1; c <= nn + 1; ++c) nz[r][c] = nz[r][c] || nz[k][c];
    }
  }
  return flops;
}

// The machine's rate of floating-point work without fused multiply-add, measured now: the
// reference that the flop floors divide by. Eight multiply chains and eight add chains of
// four lanes (x86-64 with AVX2, the solver's widest forms), or of the portable vectors'
// two lanes elsewhere; best of five. The chains must be independent to the compiler:
// chains that start from one value are one chain to it, and it keeps a single multiply
// and a single add in the loop (a rate a third above the processor's). So each product
// squares itself from a 1 read from a place of its own (it stays 1), and each sum starts
// from a value of its own and adds its product (it grows by 1 a round). The sixteen
// chains are the sixteen AVX2 registers: a separate factor and step would spill two chains
// to the stack, and a factor shared by every multiply held them at about 3.2 operations a
// cycle, where this form reaches the four of two multiply and two add pipes.
struct Peak {
  double flops = 0.0;  // floating-point operations a second
  int lanes = 1;       // doubles a vector operation of the measurement works on
};

inline volatile double g_ones[8] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};

#if defined(__x86_64__)
inline __attribute__((target("avx2"))) double peak_seconds_avx2(long rounds, double& sink) {
  __m256d m0 = _mm256_set1_pd(g_ones[0]), m1 = _mm256_set1_pd(g_ones[1]), m2 = _mm256_set1_pd(g_ones[2]);
  __m256d m3 = _mm256_set1_pd(g_ones[3]), m4 = _mm256_set1_pd(g_ones[4]), m5 = _mm256_set1_pd(g_ones[5]);
  __m256d m6 = _mm256_set1_pd(g_ones[6]), m7 = _mm256_set1_pd(g_ones[7]);
  __m256d a0 = _mm256_set1_pd(5.0), a1 = _mm256_set1_pd(5.5), a2 = _mm256_set1_pd(6.0), a3 = _mm256_set1_pd(6.5);
  __m256d a4 = _mm256_set1_pd(7.0), a5 = _mm256_set1_pd(7.5), a6 = _mm256_set1_pd(8.0), a7 = _mm256_set1_pd(8.5);
  const auto start = std::chrono::steady_clock::now();
  for (long r = 0; r < rounds; ++r) {
    m0 = _mm256_mul_pd(m0, m0), m1 = _mm256_mul_pd(m1, m1), m2 = _mm256_mul_pd(m2, m2), m3 = _mm256_mul_pd(m3, m3);
    m4 = _mm256_mul_pd(m4, m4), m5 = _mm256_mul_pd(m5, m5), m6 = _mm256_mul_pd(m6, m6), m7 = _mm256_mul_pd(m7, m7);
    a0 = _mm256_add_pd(a0, m0), a1 = _mm256_add_pd(a1, m1), a2 = _mm256_add_pd(a2, m2), a3 = _mm256_add_pd(a3, m3);
    a4 = _mm256_add_pd(a4, m4), a5 = _mm256_add_pd(a5, m5), a6 = _mm256_add_pd(a6, m6), a7 = _mm256_add_pd(a7, m7);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const __m256d all = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(m0, m1), _mm256_add_pd(m2, m3)),
                                    _mm256_add_pd(_mm256_add_pd(m4, m5), _mm256_add_pd(m6, m7)));
  const __m256d more = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(a0, a1), _mm256_add_pd(a2, a3)),
                                     _mm256_add_pd(_mm256_add_pd(a4, a5), _mm256_add_pd(a6, a7)));
  sink += _mm256_cvtsd_f64(_mm256_add_pd(all, more)) * 1e-300;
  return seconds;
}

// The same in 512-bit vectors, for the record only: the solver has no 512-bit forms (its
// rows are too short for them), so its floors divide by the AVX2 peak.
inline __attribute__((target("avx512f"))) double peak_seconds_avx512(long rounds, double& sink) {
  __m512d m0 = _mm512_set1_pd(g_ones[0]), m1 = _mm512_set1_pd(g_ones[1]), m2 = _mm512_set1_pd(g_ones[2]);
  __m512d m3 = _mm512_set1_pd(g_ones[3]), m4 = _mm512_set1_pd(g_ones[4]), m5 = _mm512_set1_pd(g_ones[5]);
  __m512d m6 = _mm512_set1_pd(g_ones[6]), m7 = _mm512_set1_pd(g_ones[7]);
  __m512d a0 = _mm512_set1_pd(5.0), a1 = _mm512_set1_pd(5.5), a2 = _mm512_set1_pd(6.0), a3 = _mm512_set1_pd(6.5);
  __m512d a4 = _mm512_set1_pd(7.0), a5 = _mm512_set1_pd(7.5), a6 = _mm512_set1_pd(8.0), a7 = _mm512_set1_pd(8.5);
  const auto start = std::chrono::steady_clock::now();
  for (long r = 0; r < rounds; ++r) {
    m0 = _mm512_mul_pd(m0, m0), m1 = _mm512_mul_pd(m1, m1), m2 = _mm512_mul_pd(m2, m2), m3 = _mm512_mul_pd(m3, m3);
    m4 = _mm512_mul_pd(m4, m4), m5 = _mm512_mul_pd(m5, m5), m6 = _mm512_mul_pd(m6, m6), m7 = _mm512_mul_pd(m7, m7);
    a0 = _mm512_add_pd(a0, m0), a1 = _mm512_add_pd(a1, m1), a2 = _mm512_add_pd(a2, m2), a3 = _mm512_add_pd(a3, m3);
    a4 = _mm512_add_pd(a4, m4), a5 = _mm512_add_pd(a5, m5), a6 = _mm512_add_pd(a6, m6), a7 = _mm512_add_pd(a7, m7);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const __m512d all = _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(m0, m1), _mm512_add_pd(m2, m3)),
                                    _mm512_add_pd(_mm512_add_pd(m4, m5), _mm512_add_pd(m6, m7)));
  const __m512d more = _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(a0, a1), _mm512_add_pd(a2, a3)),
                                     _mm512_add_pd(_mm512_add_pd(a4, a5), _mm512_add_pd(a6, a7)));
  double lanes[8];  // (not _mm512_reduce_add_pd: g++ 12 warns inside its header)
  _mm512_storeu_pd(lanes, _mm512_add_pd(all, more));
  sink += lanes[0] * 1e-300;
  return seconds;
}
#endif

constexpr long kPeakRounds = 4'000'000;

inline Peak peak_flops() {
  double sink = 0.0;
  double best = 1e30;
  Peak peak;
  peak.lanes = 2;
  for (int trial = 0; trial < 5; ++trial) {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) {
      best = std::min(best, peak_seconds_avx2(kPeakRounds, sink));
      peak.lanes = 4;
      continue;
    }
#endif
    double m[8], a[8];
    for (int i = 0; i < 8; ++i) {
      m[i] = g_ones[i];
      a[i] = 5.0 + 0.5 * i;
    }
    const auto start = std::chrono::steady_clock::now();
    for (long r = 0; r < kPeakRounds; ++r)
      for (int i = 0; i < 8; ++i) {
        m[i] *= m[i];
        a[i] += m[i];
      }
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    for (int i = 0; i < 8; ++i) sink += (m[i] + a[i]) * 1e-300;
  }
  benchmark::DoNotOptimize(sink);
  // 8 multiplies and 8 adds a round, of `lanes` doubles each (the portable loop: however
  // the compiler packs it, 16 flops a round).
  peak.flops = (peak.lanes == 4 ? 64.0 : 16.0) * kPeakRounds / best;
  return peak;
}

// 0 where the processor has no 512-bit vectors.
inline double avx512_peak_flops() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx512f")) {
    double sink = 0.0, best = 1e30;
    for (int trial = 0; trial < 5; ++trial) best = std::min(best, peak_seconds_avx512(kPeakRounds, sink));
    benchmark::DoNotOptimize(sink);
    return 128.0 * kPeakRounds / best;
  }
#endif
  return 0.0;
}

// The core's clock now, from a chain of dependent integer additions (one a cycle on every
// x86-64 and aarch64 core, so at most the true clock); best of five. 0 where it cannot be
// measured.
inline double clock_hz() {
#if defined(__GNUC__)
  constexpr long kRounds = 10'000'000;
  std::uint64_t x = 0;
  double best = 1e30;
  for (int trial = 0; trial < 5; ++trial) {
    const auto start = std::chrono::steady_clock::now();
    for (long r = 0; r < kRounds; ++r) {
      // The empty statements keep each addition in the chain: none can be merged or moved.
      for (int i = 0; i < 8; ++i) {
        x += static_cast<std::uint64_t>(r);
        __asm__ __volatile__("" : "+r"(x));
      }
    }
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  benchmark::DoNotOptimize(x);
  return 8.0 * kRounds / best;
#else
  return 0.0;
#endif
}

// No processor the suite runs on issues more than four floating-point vector operations a
// cycle (two multiply and two add pipes): a measured peak above that at the measured
// clock, with room for the two measurements' noise, is not a peak and floors from it would
// be too low.
constexpr double kMaxVectorOpsPerCycle = 4.0;
constexpr double kClockNoise = 1.15;

inline bool plausible(const Peak& peak, double clock) {
  return clock <= 0.0 || peak.flops <= kClockNoise * kMaxVectorOpsPerCycle * peak.lanes * clock;
}

}  // namespace bench
