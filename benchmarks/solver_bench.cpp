// Time of one solution run (equations built and reduced at 200 frequency points) of a
// 40-node circuit: a sparse ladder, and 200 branches between random node pairs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "circuit/circuit_model.h"
#include "circuit/guarded_solve.h"
#include "circuit/network.h"

namespace {

using zenta::BranchTable;

constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kHalfPi = 1.5707963267948966;
constexpr int kNodes = 40;
constexpr int kPoints = 200;

void add_branch(BranchTable& t, int type, int plus, int minus, double v1, double v2 = 0.0) {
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
BranchTable ladder() {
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
BranchTable random_pairs() {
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
double reduction_flops(const zenta::NodeMatrix& y, int nn, int s, bool full_span) {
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

volatile double g_ones[8] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};

#if defined(__x86_64__)
__attribute__((target("avx2"))) double peak_seconds_avx2(long rounds, double& sink) {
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
__attribute__((target("avx512f"))) double peak_seconds_avx512(long rounds, double& sink) {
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

Peak peak_flops() {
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
double avx512_peak_flops() {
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
double clock_hz() {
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

bool plausible(const Peak& peak, double clock) {
  return clock <= 0.0 || peak.flops <= kClockNoise * kMaxVectorOpsPerCycle * peak.lanes * clock;
}

// One solution run, two points at a time as the program solves them; with
// `elimination_only`, the time of the reductions alone is returned.
double one_run(const BranchTable& table, zenta::EquationPlan& plan, zenta::NodeMatrix (&y)[2], bool elimination_only,
               zenta::GuardScratch* guard, double& sum) {
  zenta::PointContext point;
  point.result_kind = 1;
  point.node_of_solution = kNodes;
  const double ratio = std::pow(10.0, 6.0 / (kPoints - 1));  // 10 Hz to 10 MHz
  const auto start = std::chrono::steady_clock::now();
  double reducing = 0.0;
  zenta::plan_equations(table, kNodes, plan);
  double f = 10.0;
  static_assert(kPoints % 2 == 0);
  for (int p = 1; p <= kPoints; p += 2) {
    double freq[2];
    for (int i = 0; i < 2; ++i) {
      point.freq = freq[i] = f;
      point.inverse_freq = 1.0 / f;
      if (!zenta::build_equations(plan, table, point, y[i])) return -1.0;
      f *= ratio;
    }
    zenta::PointSolution out[2];
    if (elimination_only) {
      const auto before = std::chrono::steady_clock::now();
      zenta::solve_two_points(y[0], y[1], kNodes, kNodes, freq, kHalfPi, out);
      reducing += std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    } else if (guard != nullptr) {
      // As the program's run solves: each table kept, then its reduction checked.
      zenta::keep_equations(y[0], kNodes, guard->kept[0]);
      zenta::keep_equations(y[1], kNodes, guard->kept[1]);
      zenta::solve_two_points(y[0], y[1], kNodes, kNodes, freq, kHalfPi, out);
      for (int i = 0; i < 2; ++i)
        zenta::check_point(guard->kept[i], y[i], kNodes, kNodes, freq[i], kHalfPi, *guard, out[i].magnitude,
                           out[i].phase);
    } else {
      zenta::solve_two_points(y[0], y[1], kNodes, kNodes, freq, kHalfPi, out);  // the clock only at the run's ends
    }
    if (!out[0].ok || !out[1].ok) return -1.0;
    sum += out[0].magnitude + out[1].magnitude;
  }
  return elimination_only ? reducing : std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Solution runs, best time against the flop floor at the peak measured in the same run.
void solution_run(benchmark::State& state, const BranchTable& table, bool elimination_only = false,
                  bool checked = false) {
  static zenta::NodeMatrix y[2]{};
  static zenta::EquationPlan plan;
  static zenta::GuardScratch guard;
  double sum = 0.0, best = 1e30;
  for (auto _ : state) {
    const double seconds = one_run(table, plan, y, elimination_only, checked ? &guard : nullptr, sum);
    if (seconds < 0.0) {
      state.SkipWithError("point failed");
      return;
    }
    best = std::min(best, seconds);
    state.SetIterationTime(seconds);
    benchmark::DoNotOptimize(sum);
  }
  zenta::PointContext point;
  point.freq = 1.0E3;
  point.inverse_freq = 1.0E-3;
  point.node_of_solution = kNodes;
  zenta::build_equations(table, kNodes, point, y[0]);
  const double flops = reduction_flops(y[0], kNodes, kNodes, false);
  const Peak peak = peak_flops();
  const double clock = clock_hz();
  state.counters["flops_per_point"] = flops;
  state.counters["full_span_flops_per_point"] = reduction_flops(y[0], kNodes, kNodes, true);
  state.counters["best_ms"] = best * 1e3;
  state.counters["clock_GHz"] = clock * 1e-9;
  state.counters["peak_GFLOPs"] = peak.flops * 1e-9;
  if (const double wide = avx512_peak_flops(); wide > 0.0) state.counters["avx512_peak_GFLOPs"] = wide * 1e-9;
  if (!plausible(peak, clock)) {
    // The time stands; the floor is left out rather than reported from a false peak.
    char label[128];
    std::snprintf(label, sizeof label, "peak implausible: %.1f flops a cycle, at most %.0f (%d lanes)",
                  peak.flops / clock, kMaxVectorOpsPerCycle * peak.lanes, peak.lanes);
    state.SetLabel(label);
    return;
  }
  const double floor = flops * kPoints / peak.flops;
  state.counters["floor_ms"] = floor * 1e3;
  state.counters["best/floor"] = best / floor;
}

void BM_ladder(benchmark::State& state) { solution_run(state, ladder()); }
void BM_random_pairs(benchmark::State& state) { solution_run(state, random_pairs()); }
// With the check that the program's run makes of every point (circuit/guarded_solve.h).
void BM_ladder_checked(benchmark::State& state) { solution_run(state, ladder(), false, true); }
void BM_random_pairs_checked(benchmark::State& state) { solution_run(state, random_pairs(), false, true); }
// The reductions alone, timed point by point (the builds between them are left out).
void BM_random_pairs_elimination(benchmark::State& state) { solution_run(state, random_pairs(), true); }

// The same on the portable path, which processors without the vector forms run.
void on_portable_path(benchmark::State& state, const BranchTable& table) {
  zenta::set_elimination_path(zenta::EliminationPath::portable);
  solution_run(state, table);
  zenta::set_elimination_path(zenta::EliminationPath::automatic);
}
void BM_ladder_portable(benchmark::State& state) { on_portable_path(state, ladder()); }
void BM_random_pairs_portable(benchmark::State& state) { on_portable_path(state, random_pairs()); }

BENCHMARK(BM_ladder)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_random_pairs)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ladder_checked)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_random_pairs_checked)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_random_pairs_elimination)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ladder_portable)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_random_pairs_portable)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
